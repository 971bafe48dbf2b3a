#include "common/text/day_number.h"

#include <gtest/gtest.h>

namespace sn {
namespace {

TEST(DayNumber, CountsCalendarDaysAcrossLeapYears) {
  EXPECT_EQ(DayNumber(1970, 1, 1), 0);
  EXPECT_EQ(DayNumber(2024, 3, 1) - DayNumber(2024, 2, 28), 2);  // 2024 is a leap year
  EXPECT_EQ(DayNumber(2000, 3, 1) - DayNumber(2000, 2, 28), 2);  // so is 2000
  EXPECT_EQ(DayNumber(1900, 3, 1) - DayNumber(1900, 2, 28), 1);  // 1900 is not
  EXPECT_EQ(DayNumber(2025, 1, 1) - DayNumber(2024, 1, 1), 366);
  EXPECT_EQ(DayNumber(1969, 12, 31), -1);
}

TEST(DayNumber, OnlyRealDatesNameDayFolders) {
  EXPECT_EQ(DayNumberOfFolderName("20240229"), DayNumber(2024, 2, 29));
  const char* notDays[] = {"20230229", "20240230",  "20241301", "20240100", "00000101",
                           "2024010",  "202401011", "2024-1-1", "abcdefgh", ""};
  for (const char* name : notDays) EXPECT_FALSE(DayNumberOfFolderName(name)) << name;
}

}  // namespace
}  // namespace sn
