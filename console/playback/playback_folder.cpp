#include "console/playback/playback_folder.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "common/text/trimmed.h"

namespace sn::console {
namespace {

constexpr size_t kValueBytes = 256;  // the value with its terminating zero

bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Makes `path` and its missing parents, each private to the user; an error text or "".
std::string MakeFolder(const std::string& path) {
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

}  // namespace

std::string ConfiguredPlaybackFolder(const Registry& registry, const std::string& documents) {
  const std::optional<std::string> value = registry.ReadText(Registry::kConsoleKey, "TempData");
  if (value && value->size() < kValueBytes) {
    std::string folder = Trimmed(*value);
    if (!folder.empty() && folder.back() == '/' && folder.size() > 1) folder.pop_back();
    if (!folder.empty()) return folder;
  }
  return Trimmed(documents);
}

std::string PreparePlaybackFolder(const std::string& chosen, const std::string& cache,
                                  std::string* error) {
  const std::string first = MakeFolder(chosen);
  if (first.empty()) return chosen;
  const std::string second = MakeFolder(cache);
  if (second.empty()) return cache;
  if (error != nullptr) *error = first + "; " + second;
  return {};
}

}  // namespace sn::console
