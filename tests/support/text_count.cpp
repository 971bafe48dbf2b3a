/*
 * Searches again one character after each hit, so "aa" counts twice in "aaa".
 */
#include "support/text_count.h"

namespace sn::test {

size_t CountOf(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

}  // namespace sn::test
