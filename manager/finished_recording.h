#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "common/settings/device_table.h"
#include "manager/device_table_cache.h"
#include "manager/manager_state.h"

namespace sn::manager {

// What a finished recording's spool name says of its recorder and line. A name whose start
// date was written one character short ("5.03.2024") has every later field one place to the
// left; it is told by positions 13-20 not being 8 characters once trimmed.
struct SpoolNameFields {
  std::string serial;   // 15 characters, a valid recorder serial
  std::string channel;  // two characters, "5." normalised to "05"; VC: row and channel digits
  Family family = Family::kVA;
  int line = 0;  // 1-based: VA 1..30, VB 1..4, VC (row - 1) * 2 + channel, 1..8
};

// The fields of a spool name, or nullopt with `error` saying what is wrong: too short, start
// or channel not digits, a serial that is no recorder's, a channel outside its family's range,
// no ".wav" at the end.
std::optional<SpoolNameFields> ParseSpoolNameFields(std::string_view name, std::string* error);

// A finished recording's job: its name parsed, the line's name (and for VB its dial mode) read
// from the family's device table in `managerDir`, or from the copies `tables` keeps of it.
enum class JobLookup {
  kFound,
  kBadName,        // the name does not parse: `error` says why
  kUnknownSerial,  // no slot of the table holds the serial
  kNoTable,        // the table cannot be read now
};
JobLookup LookUpJob(const std::string& managerDir, std::string_view name, RecordingJob& job,
                    std::string* error, DeviceTableCache* tables = nullptr);

}  // namespace sn::manager
