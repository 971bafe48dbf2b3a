#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace sn {

// The one conversion between the programs' UTF-8 text and the Windows-1251 bytes of the
// system's files and wire fields. Characters 1251 cannot hold become '?'.
std::string Utf8ToCp1251(std::string_view utf8);
// The same into `out`: at most `capacity` bytes, the conversion cut there; returns how many
// were written. For fixed-width records made in place.
size_t Utf8ToCp1251Into(std::string_view utf8, char* out, size_t capacity);
std::string Cp1251ToUtf8(std::string_view cp1251);
// True when `text` is well-formed UTF-8 (no stray, overlong or surrogate sequences).
bool IsValidUtf8(std::string_view text);

}  // namespace sn
