#include "launcher/launch_startup.h"

namespace sn::launcher {

bool ProbeServiceRunning(LaunchEnvironment& env, Clock& clock) {
  for (int walk = 0; walk < kServiceProbeWalks; ++walk) {
    if (env.ServiceProcessFound()) return true;
    clock.SleepFor(kServiceProbePause);
  }
  return false;
}

StartUpResult RunStartUp(LaunchEnvironment& env, Clock& clock,
                         const std::vector<std::string>& args) {
  StartUpResult r;
  r.facts.serviceControllable = env.ServiceControllable();
  r.facts.startWithConsole = env.ReadSetting("startwithconsole") != 0;
  r.facts.trayOn = env.ReadSetting("trey") != 0;
  r.facts.serviceRunning = ProbeServiceRunning(env, clock);
  r.facts.logonStart = !r.facts.serviceRunning && IsLogonStart(args);
  r.plan = DecideLaunch(r.facts);
  if (r.plan.startService) env.RequestServiceStart();
  if (r.plan.startConsole) {
    clock.SleepFor(kConsoleStartDelay);
    env.StartConsole();
  }
  return r;
}

}  // namespace sn::launcher
