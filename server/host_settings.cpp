#include "server/host_settings.h"

namespace sn::server {

LauncherOptions HostSettings::ReadLauncherOptions() const {
  return {};  // until the registry store is in: no option is set
}

bool HostSettings::WriteLauncherOptions(const LauncherOptions&, std::string*) const {
  return true;  // until the registry store is in: nothing to write
}

bool HostSettings::ReadAutostart() {
  const std::optional<ServiceStartType> type = service_.GetStartType();
  std::lock_guard lock(lock_);
  autostart_ = type == ServiceStartType::kAutomatic;
  return autostart_;
}

HostSettings::Switch HostSettings::SwitchAutostart(const std::string& choice, std::string* error) {
  if (choice != "1" && choice != "0") return Switch::kUnchanged;
  const bool automatic = choice == "1";
  std::lock_guard lock(lock_);
  if (automatic == autostart_) return Switch::kUnchanged;
  if (!service_.SetStartType(automatic ? ServiceStartType::kAutomatic : ServiceStartType::kManual,
                             error))
    return Switch::kFailed;
  autostart_ = automatic;
  // until the autorun entry is in: only the start type switches
  return Switch::kSwitched;
}

}  // namespace sn::server
