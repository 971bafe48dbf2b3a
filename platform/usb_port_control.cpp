#include "platform/usb_port_control.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace sn {
namespace {

// One sysfs attribute without its line end; empty when it cannot be read.
std::string ReadAttribute(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  char buf[256];
  ssize_t n;
  do {
    n = ::read(fd, buf, sizeof buf);
  } while (n < 0 && errno == EINTR);
  ::close(fd);
  if (n <= 0) return {};
  std::string value(buf, static_cast<size_t>(n));
  while (!value.empty() && (value.back() == '\n' || value.back() == ' ')) value.pop_back();
  return value;
}

bool WriteAttribute(const std::string& path, const char* value) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  ssize_t n;
  do {
    n = ::write(fd, value, 1);
  } while (n < 0 && errno == EINTR);
  const bool closed = ::close(fd) == 0;
  return n == 1 && closed;
}

bool IsRecorderChip(const std::string& device) {
  return ReadAttribute(device + "/idVendor") == "0403" &&
         ReadAttribute(device + "/idProduct") == "6001";
}

}  // namespace

SysfsUsbPortControl::SysfsUsbPortControl(std::string root) : root_(std::move(root)) {}

std::string SysfsUsbPortControl::FindDevice(const std::string& serial) const {
  std::vector<std::string> names;
  if (DIR* dir = opendir(root_.c_str())) {
    while (dirent* e = readdir(dir)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  for (const auto& name : names) {
    const std::string device = root_ + "/" + name;
    if (IsRecorderChip(device) && ReadAttribute(device + "/serial") == serial) return device;
  }
  return {};
}

bool SysfsUsbPortControl::SetPortState(const std::string& serial, bool enable) {
  if (serial.empty()) return false;
  std::lock_guard lock(mu_);
  std::string device = FindDevice(serial);
  if (device.empty() && enable) {
    auto it = switchedOff_.find(serial);
    if (it != switchedOff_.end() && IsRecorderChip(it->second)) device = it->second;
  }
  if (device.empty()) return false;
  const bool done = WriteAttribute(device + "/authorized", enable ? "1" : "0");
  if (done && !enable) switchedOff_[serial] = device;
  if (done && enable) switchedOff_.erase(serial);
  return done;
}

bool ReplayUsbPortControl::SetPortState(const std::string& serial, bool enable) {
  std::lock_guard lock(mu_);
  events_.push_back({serial, enable});
  return true;
}

std::vector<ReplayUsbPortControl::Event> ReplayUsbPortControl::Events() const {
  std::lock_guard lock(mu_);
  return events_;
}

std::unique_ptr<UsbPortControl> MakeUsbPortControl() {
  const char* replay = std::getenv("SONARO_REPLAY_DIR");
  if (replay != nullptr && *replay != '\0') return std::make_unique<ReplayUsbPortControl>();
  return std::make_unique<SysfsUsbPortControl>();
}

}  // namespace sn
