#pragma once
#include <functional>
#include <string>
#include <vector>

#include "uninstall/removal_plan.h"

namespace sn::uninstall {

// What the removal asks of the system beyond files; tests give it a fake.
class ServiceActions {
 public:
  virtual ~ServiceActions() = default;
  // Stops the service of this root and waits for it to end.
  virtual void StopService() = 0;
  virtual void UnregisterService() = 0;
  // Removes the autostart entry when it starts this root's launcher.
  virtual void RemoveAutorun() = 0;
};

struct RemovalOutcome {
  std::vector<int> gauges;  // the gauge's values in order
  // Steps left for the uninstaller's exit (its own file, then the root): empty when the
  // system is not wholly removed.
  std::vector<RemovalStep> atExit;
};

// Runs `plan` over the install root `root` (a full path). A step that fails is passed over
// and the next one runs; `onGauge` sees every gauge value as it is reached.
RemovalOutcome ExecuteRemoval(const RemovalPlan& plan, const std::string& root,
                              ServiceActions& service,
                              const std::function<void(int)>& onGauge = nullptr);

// The uninstaller's last act: the steps of RemovalOutcome::atExit.
void RunExitSteps(const std::vector<RemovalStep>& steps, const std::string& root);

}  // namespace sn::uninstall
