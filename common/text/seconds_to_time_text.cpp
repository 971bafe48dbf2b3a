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

}  // namespace sn
