#pragma once
#include <string>
#include <vector>

namespace sn::launcher {

// What start-up found out before deciding.
struct LaunchFacts {
  bool serviceControllable = false;
  bool serviceRunning = false;
  bool logonStart = false;  // the first argument is "/avto"
  bool startWithConsole = false;
  bool trayOn = false;
};

enum class LaunchMessage { kNone, kRunAsAdministrator };

// What start-up does about it; without an icon the launcher ends after carrying it out.
struct LaunchPlan {
  bool startService = false;
  bool startConsole = false;  // a second after the service start request
  bool showIcon = false;
  LaunchMessage message = LaunchMessage::kNone;

  bool operator==(const LaunchPlan&) const = default;
};

LaunchPlan DecideLaunch(const LaunchFacts& facts);

// Only the first argument counts, and only when it is exactly "/avto"; `args` are the
// arguments after the program's name.
bool IsLogonStart(const std::vector<std::string>& args);

}  // namespace sn::launcher
