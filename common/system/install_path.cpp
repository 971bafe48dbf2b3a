#include "common/system/install_path.h"

#include <unistd.h>

#include <climits>

namespace sn {

std::string BuildInstallPath(const std::string& executablePath, const std::string& relative) {
  // The program's folder without its final separator; the file-system root keeps its "/".
  std::string folder;
  const auto lastSep = executablePath.rfind('/');
  if (lastSep == std::string::npos) {
    folder = executablePath;
  } else {
    folder = lastSep == 0 ? std::string("/") : executablePath.substr(0, lastSep);
  }
  const auto parentSep = folder.rfind('/');
  if (parentSep != std::string::npos) folder.erase(parentSep + 1);
  return folder + relative;
}

std::string OwnExecutablePath() {
  char buf[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return std::string();
  return std::string(buf, static_cast<size_t>(n));
}

std::string BuildInstallPath(const std::string& relative) {
  return BuildInstallPath(OwnExecutablePath(), relative);
}

std::string InstallRoot() {
  return BuildInstallPath(std::string());
}

}  // namespace sn
