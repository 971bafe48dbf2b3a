#include "service/usb_power_cycle.h"

#include <fcntl.h>
#include <unistd.h>

#include "common/system/log_file.h"

namespace sn::service {
namespace {

// Created empty, or emptied when it is there from an earlier cycle. Nobody reads it.
void TouchMarker(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd >= 0) ::close(fd);
}

}  // namespace

UsbPowerCycle::UsbPowerCycle(std::string managerDir, UsbPortControl& control, Clock& clock)
    : managerDir_(std::move(managerDir)), control_(control), clock_(clock) {}

bool UsbPowerCycle::SetUsbPortState(const std::string& serial, bool enable) {
  const bool done = control_.SetPortState(serial, enable);
  const char* marker = enable ? (done ? "noer2" : "er2") : (done ? "noer1" : "er1");
  TouchMarker(managerDir_ + "/" + marker);
  const std::string action =
      enable ? "Попытка подключить usb порт..." : "Попытка отключить usb порт...";
  ServiceLog(managerDir_, clock_, kPowerCycleLogAttempts)
      .Write(action + (done ? "Успешно." : "Ошибка."));
  return done;
}

void UsbPowerCycle::Cycle(const std::string& serial) {
  SetUsbPortState(serial, false);
  clock_.SleepFor(kOffTime);
  SetUsbPortState(serial, true);
}

}  // namespace sn::service
