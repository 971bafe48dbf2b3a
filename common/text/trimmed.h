#pragma once
#include <string>
#include <string_view>

namespace sn {

// Blanks and line ends: what the typed and received texts are trimmed of unless told otherwise.
inline constexpr std::string_view kBlanksAndLineEnds = " \t\r\n";

// `text` without the characters of `blanks` at either end.
std::string_view TrimmedView(std::string_view text, std::string_view blanks = kBlanksAndLineEnds);
std::string Trimmed(std::string_view text, std::string_view blanks = kBlanksAndLineEnds);

}  // namespace sn
