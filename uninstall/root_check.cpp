/*
 * Decides whether a folder may be uninstalled and words the refusal. CheckInstallRoot tests the
 * form of the path, its canonical form, the layout and then the ownership, and stops at the first
 * problem. On the way it replaces root with the canonical path, which later messages and the
 * caller use.
 */
#include "uninstall/root_check.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>

#include "uninstall/uninstall_texts.h"

namespace sn::uninstall {
namespace {

bool IsRealFolder(const std::string& path) {
  struct stat st {};
  // lstat does not follow links, so a link named SNService that points to a folder does not count.
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

RootCheck CheckInstallRoot(const std::string& root, uid_t euid) {
  RootCheck check;
  check.root = root;
  if (root.empty() || root.front() != '/') {
    check.problem = RootProblem::kNotAFullPath;
    return check;
  }
  char buf[PATH_MAX];
  if (realpath(root.c_str(), buf) == nullptr) {
    check.problem = RootProblem::kNoInstallation;
    return check;
  }
  check.root = buf;
  struct stat st {};
  // A failed stat returns here, so st_uid below is read only after it was filled.
  if (check.root == "/" || stat(check.root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
      (!IsRealFolder(check.root + "/SNService") && !IsRealFolder(check.root + "/SNConsole"))) {
    check.problem = RootProblem::kNoInstallation;
    return check;
  }
  // With euid 1000, a folder owned by 1000 passes and one owned by 0 gives kNoRight.
  if (euid != 0 && st.st_uid != euid) check.problem = RootProblem::kNoRight;
  return check;
}

std::string RootProblemText(const RootCheck& check) {
  switch (check.problem) {
    case RootProblem::kNone:
      return std::string();
    case RootProblem::kNotAFullPath:
      return std::string(kNoRootText) + " \"" + check.root + "\"";
    case RootProblem::kNoInstallation:
      return std::string(kNoInstallationText) + " " + check.root;
    case RootProblem::kNoRight:
      return kNoRightText;
  }
  return std::string();
}

}  // namespace sn::uninstall
