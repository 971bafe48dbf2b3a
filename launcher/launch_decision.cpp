#include "launcher/launch_decision.h"

#include "platform/autorun.h"

namespace sn::launcher {

LaunchPlan DecideLaunch(const LaunchFacts& facts) {
  LaunchPlan plan;
  const bool startedByHand = !facts.serviceRunning && !facts.logonStart;
  if (startedByHand && !facts.serviceControllable) {
    // Nothing can be started and nothing runs: say why, whatever the icon setting.
    plan.message = LaunchMessage::kRunAsAdministrator;
    return plan;
  }
  if (startedByHand) {
    plan.startService = true;
    plan.startConsole = facts.startWithConsole;
  }
  plan.showIcon = facts.trayOn;
  return plan;
}

bool IsLogonStart(const std::vector<std::string>& args) {
  return !args.empty() && args.front() == Autorun::kLogonArgument;
}

}  // namespace sn::launcher
