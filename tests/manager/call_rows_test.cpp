#include "manager/call_rows.h"

#include <gtest/gtest.h>

namespace sn::manager {
namespace {

StoredCall Call(std::vector<std::string> extensions, int numberMode) {
  StoredCall c;
  c.lineName = "Ln:1";
  c.date = "31.12.2024";
  c.storedTime = "235959";
  c.durationSeconds = 66;
  c.extensions = std::move(extensions);
  c.number = "5551234";
  c.callerId = "777";
  c.numberMode = numberMode;
  return c;
}

TEST(CallRows, OneRowWithTheStoredNameAndTheOriginalLineName) {
  const auto rows = RowsOfWholeRecording(Call({"101"}, 1));
  ASSERT_EQ(rows.size(), 1u);
  const CallRow expected{"Ln:1", "20241231", "23:59:59", "00:01:06", "101",
                         0,      "5551234",  "777",      " ",        0};
  EXPECT_EQ(rows[0], expected);
  EXPECT_EQ(RowsOfWholeRecording(Call({}, 0))[0].ext, "");
}

TEST(CallRows, NumberModeOneGivesFurtherExtensionsOneSecondApart) {
  const auto rows = RowsOfWholeRecording(Call({"101", "102", "103"}, 1));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].ext, "101");
  EXPECT_EQ(rows[0].iext, 0);
  EXPECT_EQ(rows[0].length, "00:01:06");
  EXPECT_EQ(rows[1].ext, "102");
  EXPECT_EQ(rows[1].iext, 2);
  EXPECT_EQ(rows[1].length, "00:00:00");
  // One second after 31.12.2024 23:59:59 is the next year's first day.
  EXPECT_EQ(rows[1].date, "20250101");
  EXPECT_EQ(rows[1].time, "00:00:00");
  EXPECT_EQ(rows[2].time, "00:00:01");
}

TEST(CallRows, NumberModeThreeLegs) {
  StoredCall c = Call({"101", "102"}, 3);
  c.byteRate = 8000;
  c.legs = {{"31.12.2024 23:59:59", 44 + 10 * 8000}, {"01.01.2025 00:00:09", 44 + 56 * 8000}};
  const auto rows = RowsOfWholeRecording(c);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].length, "00:00:10");
  EXPECT_EQ(rows[0].time, "23:59:59");
  EXPECT_EQ(rows[1].date, "20250101");
  EXPECT_EQ(rows[1].time, "00:00:09");
  EXPECT_EQ(rows[1].length, "00:00:56");
  EXPECT_EQ(rows[1].iext, 2);
}

TEST(CallRows, PartsAndControlCharacters) {
  const CallRow first = RowOfPart("L", "05.03.2024", "101530", 5, "1\t01", true,
                                  "5\0"
                                  "5",
                                  "");
  EXPECT_EQ(first.iext, 0);
  EXPECT_EQ(first.ext, "1 01");
  EXPECT_EQ(first.time, "10:15:30");
  EXPECT_EQ(RowOfPart("L", "05.03.2024", "101530", 5, "102", false, "", "").iext, 1);
  EXPECT_EQ(RowLengthText(360000), "100:00:00");
}

}  // namespace
}  // namespace sn::manager
