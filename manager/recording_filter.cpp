#include "manager/recording_filter.h"

#include <algorithm>

namespace sn::manager {
namespace {

bool Listed(const std::vector<std::string>& list, const std::string& text) {
  return std::find(list.begin(), list.end(), text) != list.end();
}

}  // namespace

bool KeepRecording(int recFilter, const std::vector<std::string>& filterList,
                   const std::vector<std::string>& extensions) {
  switch (recFilter) {
    case kFilterExclude:
      return extensions.empty() ||
             std::any_of(extensions.begin(), extensions.end(),
                         [&](const std::string& e) { return !Listed(filterList, e); });
    case kFilterInclude:
      return std::any_of(extensions.begin(), extensions.end(),
                         [&](const std::string& e) { return Listed(filterList, e); });
    default:
      return true;
  }
}

bool KeepPart(int recFilter, const std::vector<std::string>& filterList,
              const std::string& extension) {
  switch (recFilter) {
    case kFilterExclude:
      return !Listed(filterList, extension);
    case kFilterInclude:
      return Listed(filterList, extension);
    default:
      return true;
  }
}

}  // namespace sn::manager
