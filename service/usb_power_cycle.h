#pragma once
#include <string>

#include "platform/clock.h"
#include "platform/usb_port_control.h"

namespace sn::service {

// The USB power cycle a reader asks for when its device stopped answering but is still
// attached. Each switch leaves its marker in the manager folder ("noer1" off done, "noer2" on
// done, "er1" off refused, "er2" on refused) and a line in the service log.
class UsbPowerCycle {
 public:
  static constexpr Clock::Duration kOffTime{3000};

  UsbPowerCycle(std::string managerDir, UsbPortControl& control, Clock& clock = SystemClock());

  // One switch; true when the device took it (that alone decides "Успешно." or "Ошибка.").
  bool SetUsbPortState(const std::string& serial, bool enable);
  // Off, 3000 ms, on.
  void Cycle(const std::string& serial);

 private:
  std::string managerDir_;
  UsbPortControl& control_;
  Clock& clock_;
};

}  // namespace sn::service
