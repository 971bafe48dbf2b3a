#pragma once
#include <string>
#include <vector>

namespace sn::uninstall {

// The two components the user may remove.
struct ComponentChoice {
  bool server = false;   // service, launcher, manager, data server, CTI connector
  bool console = false;  // the operators' console
};

enum class StepKind {
  kStopService,        // stop the service and wait for it, before its spool is touched
  kEmptyFolder,        // delete the files of `path` (not its subfolders), except `keep`
  kRemoveFile,         // `path`
  kRemoveFolder,       // `path`, only when it is empty
  kRemoveAutorun,      // the autostart entry, when it starts this root's launcher
  kUnregisterService,  // disable the service and remove its unit
  kGauge,              // the progress gauge moves to `gauge`
  kRemoveSelf,         // the uninstaller's own file, at its exit
};

// One step; paths are relative to the install root ("" is the root itself).
struct RemovalStep {
  RemovalStep(StepKind k, std::string p = "", int g = 0, std::vector<std::string> kept = {})
      : kind(k), path(std::move(p)), gauge(g), keep(std::move(kept)) {}

  StepKind kind;
  std::string path;
  int gauge = 0;
  // File names kept by kEmptyFolder, compared without regard to letter case.
  std::vector<std::string> keep;

  bool operator==(const RemovalStep&) const = default;
};

struct RemovalPlan {
  std::vector<RemovalStep> steps;
  // The uninstaller removes itself only when the whole system goes: the final steps run when
  // none of these programs is left after `steps`.
  std::vector<std::string> finalCondition;
  std::vector<RemovalStep> finalSteps;
};

// What removing the chosen components does, in order. An empty choice removes nothing.
RemovalPlan PlanRemoval(const ComponentChoice& choice);

// The call database and its companion files stay in the manager's folder.
const std::vector<std::string>& KeptDatabaseFiles();

// The printed manuals at the root.
const std::vector<std::string>& ManualFiles();

}  // namespace sn::uninstall
