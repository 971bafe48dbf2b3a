#pragma once
#include <mutex>
#include <string>

#include "platform/service_control.h"

namespace sn::server {

// The launcher options in the registry store's service key.
struct LauncherOptions {
  bool startWithConsole = false;
  bool trey = false;
  bool operator==(const LauncherOptions&) const = default;
};

// What the data server reads and switches outside its own folder: the launcher options of
// the registry store, the acquisition service's start type, and the launcher's autorun entry.
class HostSettings {
 public:
  struct Paths {
    std::string registryFile;     // the registry store's file
    std::string autostartFolder;  // where the autorun entry lives
    std::string launcherProgram;  // ROOT/SNService/SNLauncher, started by the autorun entry
  };

  HostSettings(Paths paths, ServiceControl& service)
      : paths_(std::move(paths)), service_(service) {}

  // A missing value, or the store missing, reads as off.
  LauncherOptions ReadLauncherOptions() const;
  bool WriteLauncherOptions(const LauncherOptions& options, std::string* error) const;

  // `ServiceAutostart` from the service's real start type, for a login: true when it starts
  // automatically; a start type that cannot be read counts as not automatic.
  bool ReadAutostart();

  // The console's choice of automatic start ("1" or "0"; anything else changes nothing),
  // acted upon only when it differs from what the last login read or the last switch set.
  // The start type changes first; the known state and the autorun entry follow only when
  // it changed. Failures are returned in `error`.
  enum class Switch { kUnchanged, kSwitched, kFailed };
  Switch SwitchAutostart(const std::string& choice, std::string* error);

  const Paths& paths() const { return paths_; }

 private:
  const Paths paths_;
  ServiceControl& service_;
  std::mutex lock_;  // `ServiceAutostart` and the switch
  bool autostart_ = false;
};

}  // namespace sn::server
