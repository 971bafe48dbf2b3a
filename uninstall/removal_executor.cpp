/*
 * Carries out a removal plan step by step within one install root. RunStep turns each step into a
 * call on RootFiles or ServiceActions and ignores the file results, so a failed deletion does not
 * stop the steps after it. ExecuteRemoval runs the main steps, then goes on to the final ones only
 * if the listed programs are gone. The final steps from kRemoveSelf on are handed back for
 * RunExitSteps to run later.
 */
#include "uninstall/removal_executor.h"

#include <strings.h>

#include "uninstall/root_files.h"

namespace sn::uninstall {
namespace {

bool Kept(const std::vector<std::string>& keep, const std::string& name) {
  for (const auto& k : keep)
    if (strcasecmp(k.c_str(), name.c_str()) == 0) return true;
  return false;
}

// RunExitSteps passes null for service, outcome and onGauge, and the steps that need them then do
// nothing.
void RunStep(const RemovalStep& step, RootFiles& files, ServiceActions* service,
             RemovalOutcome* outcome, const std::function<void(int)>& onGauge) {
  switch (step.kind) {
    case StepKind::kStopService:
      if (service) service->StopService();
      break;
    case StepKind::kEmptyFolder:
      files.EmptyFolder(step.path, [&](const std::string& name) { return Kept(step.keep, name); });
      break;
    case StepKind::kRemoveFile:
    case StepKind::kRemoveSelf:
      files.RemoveFile(step.path);
      break;
    case StepKind::kRemoveFolder:
      files.RemoveFolder(step.path);
      break;
    case StepKind::kRemoveAutorun:
      if (service) service->RemoveAutorun();
      break;
    case StepKind::kUnregisterService:
      if (service) service->UnregisterService();
      break;
    case StepKind::kGauge:
      if (outcome) outcome->gauges.push_back(step.gauge);
      if (onGauge) onGauge(step.gauge);
      break;
  }
}

}  // namespace

RemovalOutcome ExecuteRemoval(const RemovalPlan& plan, const std::string& root,
                              ServiceActions& service, const std::function<void(int)>& onGauge) {
  RemovalOutcome outcome;
  if (root.empty() || root.front() != '/') return outcome;  // never relative to somewhere
  RootFiles files(root);
  if (!files.ok()) return outcome;
  for (const auto& step : plan.steps) RunStep(step, files, &service, &outcome, onGauge);
  if (plan.steps.empty()) return outcome;
  for (const auto& program : plan.finalCondition)
    if (files.Exists(program)) return outcome;  // part of the system stays: so does its remover
  bool deferred = false;
  for (const auto& step : plan.finalSteps) {
    // Once kRemoveSelf is met, the flag stays set. With PlanRemoval's plan, the desktop file and
    // packaging go now, while Uninstall and the root wait: the root cannot be empty as long as
    // Uninstall lies in it.
    deferred = deferred || step.kind == StepKind::kRemoveSelf;
    if (deferred) {
      outcome.atExit.push_back(step);
    } else {
      RunStep(step, files, &service, &outcome, onGauge);
    }
  }
  return outcome;
}

void RunExitSteps(const std::vector<RemovalStep>& steps, const std::string& root) {
  if (root.empty() || root.front() != '/') return;
  RootFiles files(root);
  if (!files.ok()) return;
  for (const auto& step : steps) RunStep(step, files, nullptr, nullptr, nullptr);
}

}  // namespace sn::uninstall
