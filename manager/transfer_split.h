#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "common/text/date_time_text.h"
#include "manager/manager_log.h"
#include "manager/transfer_splitter.h"

namespace sn::manager {

// Every part file starts with a 44-byte header, whatever the family of its recording.
constexpr uint64_t kPartHeaderLength = 44;
// A part name that is taken steps on by one second, at most this often.
constexpr int kMaxPartNameSteps = 3600;

// One leg of a transferred call: where its audio lies in the spool recording and when it starts.
struct TransferLeg {
  LocalDateTime start;
  uint64_t offset = 0;  // of its first audio byte in the spool file
  uint64_t length = 0;  // audio bytes
};

// The legs of a recording of `size` bytes whose extensions' legs ended at `stamps` (the last
// stamp is not used): leg 0 starts with the recording, leg i + 1 at stamp i; every leg but the
// last holds the whole seconds between its start and its stamp, the last one the rest. Stamps
// before the start, after the end or before the previous stamp are moved to the nearest of
// those, so a leg never reaches outside the recording (it may be empty). Empty when the name
// holds no start or there are no stamps.
std::vector<TransferLeg> TransferLegs(const std::string& spoolName, uint64_t size,
                                      const std::vector<Clock::WallTime>& stamps, bool vbFamily);

// The 44-byte header of a part of `dataSize` audio bytes: 8-bit PCM mono for VB, A-law stereo
// for VA and VC.
std::string PartHeader(bool vbFamily, uint32_t dataSize);

// The name of a part starting at `start`: state "1", that start, then the spool name from its
// 21st character on.
std::string PartName(const std::string& spoolName, const LocalDateTime& start);

// Splits transferred calls in TempData of `managerDir`. All parts are written, or none: when a
// part cannot be written (or the spool recording cannot be removed afterwards) the parts
// already written are removed, the failure is logged and the spool recording stays whole.
class SpoolTransferSplitter : public TransferSplitter {
 public:
  SpoolTransferSplitter(std::string managerDir, ManagerLog& log)
      : managerDir_(std::move(managerDir)), log_(log) {}

  // The family is that of the serial in the name; vbFamily is used only when the name has none.
  std::vector<SpoolPart> WriteParts(const std::string& spoolName, uint64_t size,
                                    const std::vector<Clock::WallTime>& stamps,
                                    bool vbFamily) override;
  std::vector<SpoolPart> WritePartFiles(const std::string& spoolName, uint64_t size,
                                        const std::vector<Clock::WallTime>& stamps,
                                        bool vbFamily) override;
  std::vector<CallLeg> SplitOffsets(const std::string& spoolName, uint64_t size,
                                    const std::vector<Clock::WallTime>& stamps,
                                    bool vbFamily) override;

 private:
  std::string managerDir_;
  ManagerLog& log_;
};

}  // namespace sn::manager
