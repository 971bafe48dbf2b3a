#pragma once
#include <string>
#include <vector>

namespace sn::manager {

// The recording filter of the settings: recFilter 0 records every call except those whose
// extensions are all in the exclude list; 1 records only calls with an extension in the
// include list. Any other value (a damaged or newer settings file) filters nothing: a filter
// the manager does not understand never costs a recording.
constexpr int kFilterExclude = 0;
constexpr int kFilterInclude = 1;

// Whether a recording stored whole is kept. filterList is the expanded list of the filter.
bool KeepRecording(int recFilter, const std::vector<std::string>& filterList,
                   const std::vector<std::string>& extensions);

// Whether one part of a split recording, with its single extension, is kept.
bool KeepPart(int recFilter, const std::vector<std::string>& filterList,
              const std::string& extension);

}  // namespace sn::manager
