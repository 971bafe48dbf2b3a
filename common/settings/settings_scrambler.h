#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace sn {

// The reversible scrambler of the texts in the settings file "data": byte i of a text
// (counted from 0 at the start of each text) is XORed with key byte i mod 22. The same call
// scrambles and unscrambles. Every program that reads or writes "data" must be built with
// the same key table (CMake cache variable SN_SCRAMBLE_KEY).
constexpr size_t kScrambleKeyLength = 22;

void ScrambleSettingsText(char* bytes, ptrdiff_t length);

// The key table this build uses.
const std::array<uint8_t, kScrambleKeyLength>& ScrambleKeyTable();

}  // namespace sn
