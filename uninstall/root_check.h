#pragma once
#include <sys/types.h>

#include <string>

namespace sn::uninstall {

enum class RootProblem {
  kNone,
  kNotAFullPath,    // empty or relative
  kNoInstallation,  // not a folder, the machine's root, or without the install layout
  kNoRight,         // neither root nor the owner of the install root
};

struct RootCheck {
  std::string root;  // the canonical root, without a trailing "/"
  RootProblem problem = RootProblem::kNone;
};

// Whether `root` may be uninstalled by the user `euid`: a full path to a folder that holds
// the program folders SNService or SNConsole, removed by root or by the owner of that folder.
RootCheck CheckInstallRoot(const std::string& root, uid_t euid);

// The message for a problem (empty for kNone).
std::string RootProblemText(const RootCheck& check);

}  // namespace sn::uninstall
