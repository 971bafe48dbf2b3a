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
  virtual bool IsRunning() = 0;
  // Empty when it cannot be read.
  virtual std::optional<ServiceStartType> GetStartType() = 0;
  virtual bool SetStartType(ServiceStartType type, std::string* error = nullptr) = 0;
};

// The systemd unit of the service.
inline constexpr const char* kServiceUnit = "SNService.service";
// The service's pid file in the manager's folder (direct backend).
inline constexpr const char* kServicePidFile = "SNService.pid";
// How long a stop may take before the service is killed: above the service's own bounds for
// its readers, the manager's last hand-overs and its companions (TimeoutStopSec of the unit).
inline constexpr std::chrono::seconds kServiceStopTimeout{45};
// The key of the start type in the direct backend's key=value file.
inline constexpr const char* kStartTypeKey = "starttype";

// systemd when it runs this machine (/run/systemd/system exists), the direct backend otherwise.
std::unique_ptr<ServiceControl> MakeServiceControl(const std::string& installRoot,
                                                   const std::string& startTypeFile);

// `systemctl` with fixed argument lists on the unit SNService.service.
std::unique_ptr<ServiceControl> MakeSystemdServiceControl();

// Without a service manager: ROOT/SNService/SNService started detached, its pid kept in
// ROOT/SNManager/SNService.pid, stopped by SIGTERM and up to `stopGrace` before SIGKILL; the
// start type is the line "starttype=automatic|manual" of `startTypeFile` (missing: manual),
// which nothing here acts upon at boot.
std::unique_ptr<ServiceControl> MakeDirectServiceControl(
    const std::string& installRoot, const std::string& startTypeFile,
    Processes& processes = SystemProcesses(), Clock::Duration stopGrace = kServiceStopTimeout);

}  // namespace sn
