/*
 * Keeps two launcher switches as numbers in the registry store, opened anew by each call, and
 * switches the service's start type together with the autorun entry. ReadAutostart sets the state
 * that SwitchAutostart compares a choice with; until one of them has set it, it counts as not
 * automatic.
 */
#include "server/requests/host_settings.h"

#include "platform/autorun.h"
#include "platform/registry.h"

namespace sn::server {
namespace {

constexpr const char* kStartWithConsole = "startwithconsole";
constexpr const char* kTrey = "trey";

}  // namespace

LauncherOptions HostSettings::ReadLauncherOptions() const {
  const Registry registry(paths_.registryFile);
  return {registry.ReadNumberOrZero(Registry::kServiceKey, kStartWithConsole) != 0,
          registry.ReadNumberOrZero(Registry::kServiceKey, kTrey) != 0};
}

// Stops at the first failure: the second value is then not tried, while a first value already
// written stays.
bool HostSettings::WriteLauncherOptions(const LauncherOptions& options, std::string* error) const {
  Registry registry(paths_.registryFile);
  return registry.WriteNumber(Registry::kServiceKey, kStartWithConsole,
                              options.startWithConsole ? 1 : 0, error) &&
         registry.WriteNumber(Registry::kServiceKey, kTrey, options.trey ? 1 : 0, error);
}

bool HostSettings::ReadAutostart() {
  const std::optional<ServiceStartType> type = service_.GetStartType();
  std::lock_guard lock(lock_);
  // An empty optional equals no start type, so an unreadable one gives false.
  autostart_ = type == ServiceStartType::kAutomatic;
  return autostart_;
}

HostSettings::Switch HostSettings::SwitchAutostart(const std::string& choice, std::string* error) {
  if (choice != "1" && choice != "0") return Switch::kUnchanged;
  const bool automatic = choice == "1";
  // Held until the return, so that two consoles' switches cannot mix their start type and autorun
  // entry.
  std::lock_guard lock(lock_);
  if (automatic == autostart_) return Switch::kUnchanged;
  if (!service_.SetStartType(automatic ? ServiceStartType::kAutomatic : ServiceStartType::kManual,
                             error))
    return Switch::kFailed;
  // Set as soon as the start type has changed, so it matches the service even when the autorun
  // entry fails.
  autostart_ = automatic;
  Autorun autorun(paths_.autostartFolder);
  const bool entry =
      automatic ? autorun.Write(paths_.launcherProgram, error) : autorun.Remove(error);
  return entry ? Switch::kSwitched : Switch::kFailed;
}

}  // namespace sn::server
