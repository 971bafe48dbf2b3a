#include "platform/recorder_driver.h"

#include <cstdlib>

#include "platform/ftdi_recorder_driver.h"
#include "platform/replay_recorder_driver.h"

namespace sn {

std::unique_ptr<RecorderDriver> MakeRecorderDriver() {
  const char* replay = std::getenv("SONARO_REPLAY_DIR");
  if (replay != nullptr && *replay != '\0') return std::make_unique<ReplayRecorderDriver>(replay);
  return std::make_unique<FtdiRecorderDriver>();
}

}  // namespace sn
