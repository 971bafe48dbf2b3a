#pragma once
#include <string>
#include <vector>

namespace sn::console {

// The call list's search pattern, where "..." stands for at least one character.
inline constexpr const char* kSearchWildcard = "...";

// "...ab...cd..." gives "...", "ab", "cd", "..."; "ab...cd" gives "ab", "cd"; a pattern
// without the wildcard (or the wildcard alone) is its own one token.
std::vector<std::string> SplitSearchPattern(const std::string& pattern);

// Whether a cell matches. One token: the cell contains it (case-sensitive); with `wholeWord`
// its first occurrence must stand between blanks, control characters or the text's ends.
// Several tokens: anchored at both ends, literal parts in order, at least one character
// between two literals and for each wildcard. A blank cell never matches.
bool MatchSearchPattern(const std::string& cell, const std::string& pattern, bool wholeWord);

}  // namespace sn::console
