#pragma once
#include <array>
#include <string>
#include <string_view>

namespace sn {

// Blanks and line ends: what the typed and received texts are trimmed of unless told otherwise.
inline constexpr std::string_view kBlanksAndLineEnds = " \t\r\n";

// Every code up to the blank (0..32): what fixed-width table fields and names are trimmed of.
inline constexpr std::array<char, 33> kCodesUpToBlankChars = [] {
  std::array<char, 33> codes{};
  for (size_t c = 0; c < codes.size(); ++c) codes[c] = static_cast<char>(c);
  return codes;
}();
inline constexpr std::string_view kCodesUpToBlank(kCodesUpToBlankChars.data(),
                                                  kCodesUpToBlankChars.size());

// `text` without the characters of `blanks` at either end.
std::string_view TrimmedView(std::string_view text, std::string_view blanks = kBlanksAndLineEnds);
std::string Trimmed(std::string_view text, std::string_view blanks = kBlanksAndLineEnds);

}  // namespace sn
