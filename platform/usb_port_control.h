#pragma once
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace sn {

// Switches a recorder's USB device off and on again, so that a recorder that stopped answering
// starts afresh.
class UsbPortControl {
 public:
  virtual ~UsbPortControl() = default;
  // Off (false) or on (true); true when the device was found and took the change.
  virtual bool SetPortState(const std::string& serial, bool enable) = 0;
};

// Linux: the device under the sysfs root whose idVendor is 0403, idProduct 6001 and serial the
// recorder's is found by scanning, and its `authorized` attribute gets "0" or "1". The path is
// never built from the serial.
class SysfsUsbPortControl : public UsbPortControl {
 public:
  static constexpr const char* kDefaultRoot = "/sys/bus/usb/devices";
  explicit SysfsUsbPortControl(std::string root = kDefaultRoot);
  bool SetPortState(const std::string& serial, bool enable) override;

 private:
  std::string FindDevice(const std::string& serial) const;

  std::string root_;
  std::mutex mu_;
  // Where each serial was found when it was switched off: a device that is not authorized may
  // no longer show its serial.
  std::map<std::string, std::string> switchedOff_;
};

// The replay backend's ports: the switch is only recorded.
class ReplayUsbPortControl : public UsbPortControl {
 public:
  struct Event {
    std::string serial;
    bool enable;
  };
  bool SetPortState(const std::string& serial, bool enable) override;
  std::vector<Event> Events() const;

 private:
  mutable std::mutex mu_;
  std::vector<Event> events_;
};

// The replay control when SONARO_REPLAY_DIR is set, sysfs otherwise.
std::unique_ptr<UsbPortControl> MakeUsbPortControl();

}  // namespace sn
