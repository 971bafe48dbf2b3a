#pragma once
#include <cstddef>
#include <string>

namespace sn::test {

// How often `what` occurs in `text` (a log, most often), overlapping occurrences included.
size_t CountOf(const std::string& text, const std::string& what);

}  // namespace sn::test
