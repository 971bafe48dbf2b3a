#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "common/settings/device_table.h"
#include "platform/clock.h"
#include "platform/recorder_driver.h"
#include "service/present_serials.h"
#include "service/reader_launcher.h"

namespace sn::service {

// How the service opens a recorder before its reader gets it.
constexpr int kRecorderReadTimeoutMs = 1000;
constexpr int kRecorderWriteTimeoutMs = 0;
constexpr int kRecorderDataBits = 8;
constexpr int kRecorderStopBits = 0;  // one stop bit
constexpr int kRecorderParity = 0;    // none
constexpr int kRecorderBaudRate = 460800;
constexpr Clock::Duration kDeviceScanInterval{1000};
// Every device table access of the scan is retried this often, 10 ms apart.
constexpr int kScanTableAttempts = 20;

// Finds the attached recorders once a second, gives each its slot in its family's device
// table, marks it present and starts one reader for it.
//
// A recorder gets a reader when it is attached and has none: when it was newly attached, but
// also when its open failed, its table could not be used or its reader ended while it stays
// attached; never two at a time. A reader is started only after the slot holds its serial.
class DeviceDiscovery {
 public:
  DeviceDiscovery(std::string managerDir, RecorderDriver& driver, ReaderLauncher& launcher,
                  Clock& clock = SystemClock());
  ~DeviceDiscovery();

  // One pass. The first one also marks every slot absent (and every VA signal "-").
  void ScanDevices();
  // The scan thread's loop: a pass (then `afterPass`, when given), then kDeviceScanInterval,
  // until stopped.
  void Run(std::stop_token stop, const std::function<void()>& afterPass = {});

  PresentSerials& presentSerials() { return present_; }
  const std::vector<std::string>& knownSerials() const { return known_; }
  bool HasReader(const std::string& serial) const;

 private:
  enum class Problem { kNone, kTableFull, kOpenFailed };
  struct Readers;

  void ResetPresence();
  void Attach(const std::string& serial, Family family);
  std::unique_ptr<RecorderPort> OpenRecorder(const std::string& serial);
  bool MarkKnownSlot(const DeviceTable& table, int slot);
  bool AssignSlot(const DeviceTable& table, int slot, const std::string& serial);
  void Note(const std::string& serial, Problem problem, const std::string& message);

  std::string managerDir_;
  RecorderDriver& driver_;
  ReaderLauncher& launcher_;
  Clock& clock_;
  bool startup_ = true;
  PresentSerials present_;
  std::vector<std::string> known_;  // KnownSerials: the present list of the scan before
  std::shared_ptr<Readers> readers_;
  std::map<std::string, Problem> noted_;  // what was logged about an attached recorder
};

// The serial of a device as the scan keeps it: trimmed of blanks, 15 characters of
// [A-Za-z0-9_] beginning with "ZOVRAK"; nullopt for any other device.
std::optional<std::string> PresentSerialOf(const std::string& reported);

}  // namespace sn::service
