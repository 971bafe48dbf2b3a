#pragma once
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "platform/processes.h"

namespace sn {

enum class ServiceStartType { kManual, kAutomatic };

// Control of the acquisition service from the other programs: the launcher starts and stops
// it, the data server switches its start type.
class ServiceControl {
 public:
  virtual ~ServiceControl() = default;
  // A service already running counts as started.
  virtual bool Start(std::string* error = nullptr) = 0;
  // A service not running counts as stopped.
  virtual bool Stop(std::string* error = nullptr) = 0;
  // Asks the service to stop and returns at once; it ends its companions itself.
  virtual bool RequestStop(std::string* error = nullptr) = 0;
  // Whether this user may start and stop the service (asks nobody for a password).
  virtual bool MayControl() = 0;
  virtual bool IsRunning() = 0;
  // Empty when it cannot be read.
  virtual std::optional<ServiceStartType> GetStartType() = 0;
  virtual bool SetStartType(ServiceStartType type, std::string* error = nullptr) = 0;
  // Removes the service's registration with the service manager when it is this root's
  // service; nothing registered counts as done.
  virtual bool Unregister(std::string* error = nullptr) = 0;
};

// The systemd unit of the service.
inline constexpr const char* kServiceUnit = "SNService.service";
// The service's pid file in the manager's folder (direct backend).
inline constexpr const char* kServicePidFile = "SNService.pid";
// How long a stop may take before the service is killed: above the service's own bounds for
// its readers, the manager's last hand-overs and its companions (TimeoutStopSec of the unit).
inline constexpr std::chrono::seconds kServiceStopTimeout{45};
// The value of the start type under the registry store's top key (direct backend).
inline constexpr const char* kStartTypeKey = "starttype";

// systemd when it runs this machine (/run/systemd/system exists) and the installed unit runs
// this root's service; the direct backend otherwise, so a second root (a demo, a test) never
// starts, stops or removes the service of the installed one. `registryFile` is the registry
// store's file (Registry::DefaultFile() for the programs).
std::unique_ptr<ServiceControl> MakeServiceControl(const std::string& installRoot,
                                                   const std::string& registryFile);

// The installed unit of the service.
inline constexpr const char* kInstalledUnitFile = "/etc/systemd/system/SNService.service";

// Whether `unitFile` starts ROOT/SNService/SNService of this root.
bool InstalledUnitServesRoot(const std::string& installRoot,
                             const std::string& unitFile = kInstalledUnitFile);

// `systemctl` with fixed argument lists on the unit SNService.service; `installRoot` is the
// root whose service Unregister removes (the unit must run ROOT/SNService/SNService).
std::unique_ptr<ServiceControl> MakeSystemdServiceControl(const std::string& installRoot = "");

// Without a service manager: ROOT/SNService/SNService started detached, its pid kept in
// ROOT/SNManager/SNService.pid, stopped by SIGTERM and up to `stopGrace` before SIGKILL; the
// start type is the value "starttype" (automatic|manual, missing: manual) under the top key of
// the registry store in `registryFile`, which nothing here acts upon at boot.
std::unique_ptr<ServiceControl> MakeDirectServiceControl(
    const std::string& installRoot, const std::string& registryFile,
    Processes& processes = SystemProcesses(), Clock::Duration stopGrace = kServiceStopTimeout);

}  // namespace sn
