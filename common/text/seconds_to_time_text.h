#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace sn {

// A duration as hours, separator, minutes, separator, seconds, each at least two digits;
// hours are not capped at 24 (360000 s -> "100:00:00"). The manager joins with a blank, the
// data server with ":". A negative duration (only a damaged size gives one) counts as 0.
std::string SecondsToTimeText(int32_t seconds, std::string_view separator);

}  // namespace sn
