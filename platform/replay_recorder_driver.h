#pragma once
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/recorder_driver.h"

namespace sn {

// Recorders without hardware: every regular file or FIFO of a folder whose name is a recorder
// serial is one attached recorder, its bytes that recorder's stream.
//
// A regular file is delivered at the family's real pace on the clock: VA 512000 and VC 192000
// bytes per second; VB by its frames, one frame (a 0xFE marker and what follows it) per 32 ms,
// which is 32062.5 bytes per second with all four lines active. At its end the recorder stays
// attached and silent. A FIFO is delivered as its writer writes it (in real time), and a
// writer that closes is a transfer error. Deleting the file unplugs the recorder. A reset or a
// reopen of the same file goes on from the position reached, as a real recorder never sends
// old audio twice. Ports read their file in large chunks and serve the readers' reads from
// their own buffer.
class ReplayRecorderDriver : public RecorderDriver {
 public:
  explicit ReplayRecorderDriver(std::string folder, Clock& clock = SystemClock());
  ~ReplayRecorderDriver() override;

  // Sorted by name, so scans see a stable order.
  std::vector<std::string> ListSerials() override;
  std::unique_ptr<RecorderPort> OpenBySerial(const std::string& serial) override;

  // Bytes of the serial's file delivered so far (0 when unknown).
  uint64_t Position(const std::string& serial) const;

  struct Positions;  // shared with the ports

 private:
  std::string folder_;
  Clock& clock_;
  std::shared_ptr<Positions> positions_;
};

// The serial form the replay folder accepts: [A-Za-z0-9_]{15}, "ZOVRAK_", the family code
// "VA", "VB" or "VC" and six digits. The names become paths, so nothing else passes.
bool IsReplaySerial(std::string_view name);

// Pace of a regular replay file: when byte `index` (counted from where pacing began) is due,
// given how many VB frame markers lie in bytes [0, index]. Exposed for the tests.
std::chrono::nanoseconds ReplayDueTime(char familyCode, uint64_t index, uint64_t markersThrough);

}  // namespace sn
