#include "common/text/number_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sn {
namespace {

using List = std::vector<std::string>;

struct Case {
  std::string text;
  List expected;
};

TEST(ParseNumberList, Cases) {
  const Case cases[] = {
      {"1-3", {"1", "2", "3"}},
      {"01-03", {"01", "02", "03"}},
      {"8-12", {"8", "9", "10", "11", "12"}},
      {"008-011", {"008", "009", "010", "011"}},
      {"5-3", {}},
      {"5-", {}},
      {"a-b", {}},
      {"-5", {"-5"}},
      {"1,,2; 3", {"1", "2", "3"}},
      {"1;1", {"1"}},
      {"2;1-3", {"2", "1", "3"}},
      // Duplicates are tested on the text as appended: "01" is not "1".
      {"1;01-02", {"1", "01", "02"}},
      {"01-02;01-02", {"01", "02"}},
      {"1-2;01-02", {"1", "2", "01", "02"}},
      {"", {}},
      {"   ", {}},
      {";,", {}},
      {"101 abc,0101", {"101", "abc", "0101"}},
      {"9-11", {"9", "10", "11"}},  // members wider than A stay unpadded
      {"+1-3", {"01", "02", "03"}},
      {"1-+2", {"1", "2"}},
      {"1--3", {}},  // B = -3 < A
      {"1-2x", {}},
      {"x1-2", {}},
      {"7-7", {"7"}},
      // A range of more than 10000 members is malformed; 10000 itself is fine (below).
      {"1-2000000000", {}},
      {"0-10000", {}},
      {"1-99999999999999999999", {}},  // does not fit 64 bits
      {"-9223372036854775808-9223372036854775807", {"-9223372036854775808-9223372036854775807"}},
      {"0-9223372036854775807", {}},
      {"9223372036854775806-9223372036854775807", {"9223372036854775806", "9223372036854775807"}},
      {"1-2000000000;5", {"5"}},  // the items after a malformed one still count
  };
  for (const auto& c : cases) EXPECT_EQ(ParseNumberList(c.text), c.expected) << c.text;
}

TEST(ParseNumberList, AppendsToWhatTheListHolds) {
  List list = {"7"};
  ParseNumberList("7;8", list);
  EXPECT_EQ(list, (List{"7", "8"}));
  ParseNumberList("6-9", list);
  EXPECT_EQ(list, (List{"7", "8", "6", "9"}));
}

TEST(ParseNumberList, RangeOfExactlyTheCapIsExpanded) {
  const List list = ParseNumberList("1-10000");
  ASSERT_EQ(list.size(), 10000u);
  EXPECT_EQ(list.front(), "1");
  EXPECT_EQ(list.back(), "10000");
  EXPECT_EQ(ParseNumberList("00001-10000").front(), "00001");
}

}  // namespace
}  // namespace sn
