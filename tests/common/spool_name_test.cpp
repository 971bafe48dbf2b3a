/*
 * Checks the names of recordings: a state character, the start time, the serial, a line number and
 * ".wav". RecordingFileName() joins these parts, SerialFieldOfName() reads the serial back, and
 * NameWithNextSecond() and WithState() change one part and keep the rest. A name that does not fit
 * the form gives nullopt where a part has to be read from it.
 */
#include "common/recording/spool_name.h"

#include <gtest/gtest.h>

namespace sn {
namespace {

TEST(SpoolName, NamesOfTheThreeFamilies) {
  const std::string start = StartText({2026, 3, 7, 9, 5, 2});
  EXPECT_EQ(start, "07.03.2026 09 05 02");
  struct Case {
    Family family;
    const char* serial;
    int line;
    const char* name;
  };
  const Case cases[] = {
      {Family::kVA, "ZOVRAK_VA100001", 7, "307.03.2026 09 05 02 ZOVRAK_VA100001 - 7.wav"},
      {Family::kVA, "ZOVRAK_VA100001", 30, "307.03.2026 09 05 02 ZOVRAK_VA100001 - 30.wav"},
      {Family::kVB, "ZOVRAK_VB000042", 4, "307.03.2026 09 05 02 ZOVRAK_VB000042 - 4.wav"},
      {Family::kVC, "ZOVRAK_VC000007", 1, "307.03.2026 09 05 02 ZOVRAK_VC000007 - 11.wav"},
      {Family::kVC, "ZOVRAK_VC000007", 4, "307.03.2026 09 05 02 ZOVRAK_VC000007 - 22.wav"},
      {Family::kVC, "ZOVRAK_VC000007", 7, "307.03.2026 09 05 02 ZOVRAK_VC000007 - 41.wav"},
      {Family::kVC, "ZOVRAK_VC000007", 8, "307.03.2026 09 05 02 ZOVRAK_VC000007 - 42.wav"},
  };
  for (const Case& c : cases) {
    const std::string name = RecordingFileName('3', start, c.serial, c.family, c.line);
    EXPECT_EQ(name, c.name);
    // 1 + 19 + 1 + 15 + 3 + 4 = 43 characters, plus one or two for the line.
    EXPECT_TRUE(name.size() == 44 || name.size() == 45);
    EXPECT_EQ(SerialFieldOfName(name), c.serial);
  }
}

TEST(SpoolName, SerialFieldOfTheCleanUp) {
  // A time of seven characters moves the serial one place forward.
  EXPECT_EQ(SerialFieldOfName("307.03.2026 9 05 02 ZOVRAK_VA100001 - 1.wav"), "ZOVRAK_VA100001");
  EXPECT_EQ(SerialFieldOfName("play12"), std::nullopt);
  EXPECT_EQ(SerialFieldOfName(std::string(41, 'x')), std::nullopt);
  // The serial here has 16 characters; the field is 15 wide, so the last one is dropped.
  EXPECT_EQ(SerialFieldOfName("007.03.2026 09 05 02 ZOVRAK_VA1000011 - 1.wav"), "ZOVRAK_VA100001");
}

TEST(SpoolName, NextSecondStepsOverMinuteDayAndYear) {
  EXPECT_EQ(NameWithNextSecond("007.03.2026 09 05 02 ZOVRAK_VA100001 - 1.wav"),
            "007.03.2026 09 05 03 ZOVRAK_VA100001 - 1.wav");
  // The carry runs through minute, hour, day, month and year, while the state character and
  // everything after the time stay.
  EXPECT_EQ(NameWithNextSecond("031.12.2026 23 59 59 ZOVRAK_VA100001 - 1.wav"),
            "001.01.2027 00 00 00 ZOVRAK_VA100001 - 1.wav");
  // 2028 is a leap year, so 28 February is followed by the 29th.
  EXPECT_EQ(NameWithNextSecond("028.02.2028 23 59 59 ZOVRAK_VB000042 - 2.wav"),
            "029.02.2028 00 00 00 ZOVRAK_VB000042 - 2.wav");
  EXPECT_EQ(NameWithNextSecond("0xx.03.2026 09 05 02 ZOVRAK_VA100001 - 1.wav"), std::nullopt);
  EXPECT_EQ(NameWithNextSecond("play3"), std::nullopt);
  EXPECT_EQ(WithState("307.03.2026 09 05 02 ZOVRAK_VA100001 - 1.wav", '0'),
            "007.03.2026 09 05 02 ZOVRAK_VA100001 - 1.wav");
}

}  // namespace
}  // namespace sn
