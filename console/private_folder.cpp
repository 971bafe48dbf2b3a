#include "console/private_folder.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace sn::console {
namespace {

bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string MakePrivateFolder(const std::string& path) {
  if (path.empty()) return "no folder";
  if (IsFolder(path)) return {};
  for (size_t at = path.find('/', 1);; at = path.find('/', at + 1)) {
    const std::string part = at == std::string::npos ? path : path.substr(0, at);
    if (!part.empty() && !IsFolder(part) && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
      return part + ": " + std::strerror(errno);
    if (at == std::string::npos) break;
  }
  return IsFolder(path) ? std::string() : path + ": not a folder";
}

}  // namespace sn::console
