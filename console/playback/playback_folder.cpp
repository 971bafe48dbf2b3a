#include "console/playback/playback_folder.h"

#include "common/text/trimmed.h"
#include "console/private_folder.h"

namespace sn::console {
namespace {

constexpr size_t kValueBytes = 256;  // the value with its terminating zero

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
  const std::string first = MakePrivateFolder(chosen);
  if (first.empty()) return chosen;
  const std::string second = MakePrivateFolder(cache);
  if (second.empty()) return cache;
  if (error != nullptr) *error = first + "; " + second;
  return {};
}

}  // namespace sn::console
