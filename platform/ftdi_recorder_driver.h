#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/recorder_driver.h"

namespace sn {

// The recorders on USB through libftdi1: FTDI chips with vendor 0403 and product 6001. The
// process needs access to the USB devices (packaging/99-sonaro4-recorders.rules).
class FtdiRecorderDriver : public RecorderDriver {
 public:
  static constexpr int kVendor = 0x0403;
  static constexpr int kProduct = 0x6001;
  // The chip's latency timer, as the vendor's driver sets it by default.
  static constexpr int kLatencyMs = 16;

  // Serials of the attached chips; a chip whose serial cannot be read is left out.
  std::vector<std::string> ListSerials() override;
  std::unique_ptr<RecorderPort> OpenBySerial(const std::string& serial) override;
};

}  // namespace sn
