#include "common/recording/store_path.h"

#include <gtest/gtest.h>

namespace sn {
namespace {

TEST(StorePath, LineNamesLoseSeparatorsButKeepTheRest) {
  EXPECT_EQ(StoreLineName("Ln:1"), "Ln01");
  EXPECT_EQ(StoreLineName(R"(a\b/c|d:e*f?g"h>i<j)"), "a0b0c0d0e0f0g0h0i0j");
  EXPECT_EQ(StoreLineName("Офис 12"), "Офис 12");
  EXPECT_EQ(StoreLineName(".hidden"), "0hidden");  // a store scan would pass it by
  EXPECT_EQ(StoreLineName("a.b"), "a.b");
  EXPECT_EQ(StoredFileName("Ln:1", "101530"), "Ln01101530.wav");
}

TEST(StorePath, DayFoldersAndTimes) {
  EXPECT_EQ(DayFolderName("05.03.2024"), "20240305");
  EXPECT_EQ(DayFolderName("5.03.2024"), "");
  EXPECT_EQ(DayFolderName("aa.bb.cccc"), "");
  EXPECT_EQ(StoreTimeText("10 15 30"), "101530");
  EXPECT_EQ(StoreTimeText(" 0 15 30"), "0 15 30");
  EXPECT_EQ(DayFolderPath("/srv/rec", "20240305"), "/srv/rec/VoiceData/20240305");
  EXPECT_EQ(DayFolderPath("/srv/rec/", "20240305"), "/srv/rec/VoiceData/20240305");
}

}  // namespace
}  // namespace sn
