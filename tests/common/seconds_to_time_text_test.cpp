#include "common/text/seconds_to_time_text.h"

#include <gtest/gtest.h>

namespace sn {
namespace {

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

}  // namespace
}  // namespace sn
