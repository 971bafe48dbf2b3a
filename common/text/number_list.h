#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sn {

// A number list as operators type it: items separated by ";", "," or a blank; an item A-B
// (a "-" after the first character) stands for every number from A to B, each zero-padded
// to the width of A as written; any other item is taken as written. A text already in the
// list (compared exactly, as it would be appended) is not added again. A malformed item
// (bounds that are not decimal integers, or a range of more than kMaxRangeMembers numbers)
// adds nothing; the parse itself never fails.
constexpr int64_t kMaxRangeMembers = 10000;

// Appends to `list`, which is not cleared first.
void ParseNumberList(std::string_view text, std::vector<std::string>& list);

// The list of the text alone.
std::vector<std::string> ParseNumberList(std::string_view text);

}  // namespace sn
