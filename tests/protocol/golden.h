#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace sn::test {

// One field as the layouts define it, built without the code under test: the bytes (already
// 1251) followed by zeros up to the width.
inline std::string F(std::string_view bytes, size_t width) {
  std::string field(bytes.substr(0, width));
  field.resize(width, '\0');
  return field;
}

// Blank-padded to the width (the call list record's form).
inline std::string P(std::string_view bytes, size_t width) {
  std::string field(bytes.substr(0, width));
  field.resize(width, ' ');
  return field;
}

}  // namespace sn::test
