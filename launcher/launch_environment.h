#pragma once
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/processes.h"
#include "platform/registry.h"
#include "platform/service_control.h"

namespace sn::launcher {

// What the launcher asks of the system; tests give it a fake.
class LaunchEnvironment {
 public:
  virtual ~LaunchEnvironment() = default;
  virtual bool ServiceControllable() = 0;
  // One walk of the process list.
  virtual bool ServiceProcessFound() = 0;
  virtual void RequestServiceStart() = 0;
  virtual void RequestServiceStop() = 0;
  virtual void StartConsole() = 0;
  // Ends the consoles of this install root run by this user.
  virtual void EndConsoles() = 0;
  // A registry value of the service's key; missing or unreadable is 0.
  virtual std::uint32_t ReadSetting(const char* name) = 0;
};

// The console of the root, ROOT/SNConsole/SNConsole.
std::string ConsoleProgram(const std::string& installRoot);

// The real system for the install root (with its trailing "/").
class SystemLaunchEnvironment : public LaunchEnvironment {
 public:
  // How long a console has to end after SIGTERM before it is killed.
  static constexpr Clock::Duration kConsoleEndGrace{3000};

  SystemLaunchEnvironment(std::string installRoot, ServiceControl& service, Processes& processes,
                          Registry registry);

  bool ServiceControllable() override;
  bool ServiceProcessFound() override;
  void RequestServiceStart() override;
  void RequestServiceStop() override;
  void StartConsole() override;
  void EndConsoles() override;
  std::uint32_t ReadSetting(const char* name) override;

  // Reaps the consoles started here that have ended (the launcher stays resident for hours).
  void ReapEndedConsoles();

 private:
  std::string root_;
  ServiceControl& service_;
  Processes& processes_;
  Registry registry_;
  std::vector<pid_t> started_;
};

}  // namespace sn::launcher
