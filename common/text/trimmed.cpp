#include "common/text/trimmed.h"

namespace sn {

std::string_view TrimmedView(std::string_view text, std::string_view blanks) {
  const size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::string Trimmed(std::string_view text, std::string_view blanks) {
  return std::string(TrimmedView(text, blanks));
}

}  // namespace sn
