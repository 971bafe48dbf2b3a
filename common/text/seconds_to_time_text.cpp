#include "common/text/seconds_to_time_text.h"

namespace sn {
namespace {

std::string TwoDigits(int32_t n) {
  return (n < 10 ? "0" : "") + std::to_string(n);
}

}  // namespace

std::string SecondsToTimeText(int32_t seconds, std::string_view separator) {
  if (seconds < 0) seconds = 0;
  std::string text = TwoDigits(seconds / 3600);
  text += separator;
  text += TwoDigits(seconds % 3600 / 60);
  text += separator;
  text += TwoDigits(seconds % 60);
  return text;
}

namespace {

// Digits from `at` up to the next ':' or the end; false when there are none or too many.
bool ReadPart(std::string_view text, size_t& at, size_t maxDigits, int64_t& value) {
  const size_t start = at;
  value = 0;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
    if (at - start == maxDigits) return false;
    value = value * 10 + (text[at] - '0');
    ++at;
  }
  return at > start;
}

}  // namespace

std::optional<int64_t> TimeTextToSeconds(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  size_t at = 0;
  int64_t hours = 0, minutes = 0, seconds = 0;
  // Nine hour digits keep the sum of many durations far inside 64 bits.
  if (!ReadPart(text, at, 9, hours) || at >= text.size() || text[at++] != ':') return std::nullopt;
  if (!ReadPart(text, at, 2, minutes) || at >= text.size() || text[at++] != ':')
    return std::nullopt;
  if (!ReadPart(text, at, 2, seconds) || at != text.size()) return std::nullopt;
  if (minutes >= 60 || seconds >= 60) return std::nullopt;
  return hours * 3600 + minutes * 60 + seconds;
}

}  // namespace sn
