#include "launcher/launch_environment.h"

#include <unistd.h>

#include <algorithm>

namespace sn::launcher {

std::string ConsoleProgram(const std::string& installRoot) {
  std::string root = installRoot;
  if (root.empty() || root.back() != '/') root += '/';
  return root + "SNConsole/SNConsole";
}

SystemLaunchEnvironment::SystemLaunchEnvironment(std::string installRoot, ServiceControl& service,
                                                 Processes& processes, Registry registry)
    : root_(std::move(installRoot)),
      service_(service),
      processes_(processes),
      registry_(std::move(registry)) {}

bool SystemLaunchEnvironment::ServiceControllable() {
  return service_.MayControl();
}

bool SystemLaunchEnvironment::ServiceProcessFound() {
  // The service of this root; a service run by systemd under another user may hide its
  // process from this one, so the service manager is asked too.
  if (!processes_.FindByExecutableUnder(root_, "SNService").empty()) return true;
  return service_.IsRunning();
}

void SystemLaunchEnvironment::RequestServiceStart() {
  service_.Start();
}

void SystemLaunchEnvironment::RequestServiceStop() {
  service_.RequestStop();
}

void SystemLaunchEnvironment::StartConsole() {
  ReapEndedConsoles();
  const pid_t pid = processes_.StartDetached(ConsoleProgram(root_), {});
  if (pid > 0) started_.push_back(pid);
}

void SystemLaunchEnvironment::EndConsoles() {
  const long me = static_cast<long>(getuid());
  for (const pid_t pid : processes_.FindByExecutableUnder(root_, "SNConsole"))
    if (OwnerOf(pid) == me) processes_.Terminate(pid, kConsoleEndGrace);
  ReapEndedConsoles();
}

std::uint32_t SystemLaunchEnvironment::ReadSetting(const char* name) {
  return registry_.ReadNumberOrZero(Registry::kServiceKey, name);
}

void SystemLaunchEnvironment::ReapEndedConsoles() {
  std::erase_if(started_, [&](pid_t pid) { return !processes_.IsRunning(pid); });
}

}  // namespace sn::launcher
