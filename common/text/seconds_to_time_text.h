#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sn {

// A duration as hours, separator, minutes, separator, seconds, each at least two digits;
// hours are not capped at 24 (360000 s -> "100:00:00"). The manager joins with a blank, the
// data server with ":". A negative duration (only a damaged size gives one) counts as 0.
std::string SecondsToTimeText(int32_t seconds, std::string_view separator);

// A duration text "h:mm:ss" (hours of any number of digits, minutes and seconds of one or two
// digits below 60; blanks around it ignored) as seconds; nullopt for anything else.
std::optional<int64_t> TimeTextToSeconds(std::string_view text);

}  // namespace sn
