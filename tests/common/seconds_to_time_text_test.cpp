/*
 * Checks the conversions between a number of seconds and a text of hours, minutes and seconds,
 * each with a table of cases.
 */
#include "common/text/seconds_to_time_text.h"

#include <gtest/gtest.h>

namespace sn {
namespace {

// Hours do not wrap at 24 and may grow to three digits: 360000 / 3600 = 100. A negative count
// gives zero time.
TEST(SecondsToTimeText, Cases) {
  struct Case {
    int32_t seconds;
    const char* separator;
    const char* text;
  } const cases[] = {
      {3725, " ", "01 02 05"},    {0, ":", "00:00:00"},     {3661, ":", "01:01:01"},
      {360000, ":", "100:00:00"}, {86399, ":", "23:59:59"}, {86400, ":", "24:00:00"},
      {59, " ", "00 00 59"},      {-5, ":", "00:00:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(SecondsToTimeText(c.seconds, c.separator), c.text);
}

// One-digit fields and outer blanks are accepted, but only colons separate, so a text made with
// blanks as separators cannot be read back.
TEST(TimeTextToSeconds, ReadsDurationsOfAnyHoursAndRefusesTheRest) {
  const struct {
    const char* text;
    std::optional<int64_t> seconds;
  } cases[] = {
      {"00:00:00", 0},       {"01:02:05", 3725},  {"1:2:3", 3723},  {" 00:01:06 ", 66},
      {"100:00:00", 360000}, {"25:00:00", 90000}, {"", {}},         {"00:60:00", {}},
      {"00:00:60", {}},      {"00 01 06", {}},    {"00:01", {}},    {"00:01:06:00", {}},
      {"-1:00:00", {}},      {"00:001:00", {}},   {"ab:cd:ef", {}}, {"1234567890:00:00", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(TimeTextToSeconds(c.text), c.seconds) << c.text;
}

}  // namespace
}  // namespace sn
