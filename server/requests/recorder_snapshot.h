#pragma once
#include <functional>
#include <string>
#include <vector>

#include "common/protocol/login_messages.h"

namespace sn::server {

// The recorders of the device tables and all their lines, as the login reply lists them.
struct RecorderSnapshot {
  // Per line, parallel to `lines`: the recorder and the channel number the spool watcher
  // keeps for a recording in progress (VA and VB the line 1..n, VC row and channel as one
  // number 11..42).
  struct Channel {
    std::string serial;
    int channel = 0;
  };
  std::vector<LineStatusRecord> lines;
  std::vector<Channel> channels;
  std::vector<VaDeviceEntry> va;
  std::vector<VbDeviceEntry> vb;
  std::vector<VcDeviceEntry> vc;
};

// Reads "VA", "VB" and "VC" of `managerDir` in that order, slots in file order; a slot with
// a blank serial is skipped, a table that cannot be read adds nothing. Every line of a
// present recorder is listed, named or not, with recording off and no call.
RecorderSnapshot ReadRecorderSnapshot(const std::string& managerDir);

// Sets `recording` on the lines whose channel `inProgress` names.
void MarkRecordings(RecorderSnapshot& snapshot,
                    const std::function<bool(const std::string& serial, int channel)>& inProgress);

}  // namespace sn::server
