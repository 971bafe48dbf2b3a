#include "common/settings/device_table.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/temp_dir.h"

namespace sn {
namespace {

TEST(Serial, ValidityAndFamily) {
  struct Case {
    const char* serial;
    bool valid;
    std::optional<Family> family;
  };
  const Case cases[] = {
      {"ZOVRAK_VA100001", true, Family::kVA},
      {"ZOVRAK_VB000042", true, Family::kVB},
      {"ZOVRAK_VC999999", true, Family::kVC},
      {"ZOVRAK_VD100001", false, std::nullopt},   // no such family
      {"ZOVRAK_VA10000", false, std::nullopt},    // 14 characters
      {"ZOVRAK_VA1000011", false, std::nullopt},  // 16 characters
      {"zovrak_VA100001", false, std::nullopt},   // maker word is case-sensitive
      {"OTHERS_VA100001", false, std::nullopt},
      {"ZOVRAK_VA/../01", false, std::nullopt},  // would become a path
      {"ZOVRAK_VA 00001", false, std::nullopt},
      {"", false, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsValidSerial(c.serial), c.valid) << c.serial;
    EXPECT_EQ(FamilyOfSerial(c.serial), c.family) << c.serial;
  }
}

TEST(DeviceTableLayout, FamiliesAndLineNameOffsets) {
  EXPECT_EQ(InfoOf(Family::kVA).slotLength * InfoOf(Family::kVA).slots, 10005u);
  EXPECT_EQ(InfoOf(Family::kVB).slotLength * InfoOf(Family::kVB).slots, 12525u);
  EXPECT_EQ(InfoOf(Family::kVC).slotLength * InfoOf(Family::kVC).slots, 12525u);
  EXPECT_STREQ(InfoOf(Family::kVC).tableName, "VC");
  EXPECT_EQ(slot::LineNameOffset(Family::kVA, 1), 27u);
  EXPECT_EQ(slot::LineNameOffset(Family::kVA, 30), 578u);  // ends at 593, before 595
  EXPECT_EQ(slot::LineNameOffset(Family::kVB, 4), 80u);
  EXPECT_EQ(slot::VbDialMode(4), 78u);
  EXPECT_EQ(slot::LineNameOffset(Family::kVC, 8), 156u);
}

TEST(FreeSlot, BlanksOrZerosOnly) {
  EXPECT_TRUE(IsFreeSlot(std::string(15, ' ')));
  EXPECT_TRUE(IsFreeSlot(std::string(15, '\0')));
  EXPECT_TRUE(IsFreeSlot(std::string(7, ' ') + std::string(8, '\0')));
  EXPECT_FALSE(IsFreeSlot("ZOVRAK_VA100001"));
  EXPECT_FALSE(IsFreeSlot(std::string(14, ' ') + "1"));
  EXPECT_FALSE(IsFreeSlot(std::string(14, ' ')));  // not a whole field
}

TEST(LineName, NamedWhenSomethingBeforeTheFirstZero) {
  struct Case {
    std::string raw;
    bool named;
    std::string text;
  };
  const Case cases[] = {
      {std::string(16, ' '), false, ""},
      {std::string(16, '\0'), false, ""},
      {std::string("\x01\x1f \t") + std::string(12, ' '), false, ""},
      {std::string(" \0Secretary     ", 16), false, ""},  // the name ends at the zero
      {"  Office 12     ", true, "Office 12"},
      {std::string("\xCE\xF4\xE8\xF1\0\0\0\0\0\0\0\0\0\0\0\0", 16), true, "Офис"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LineHasName(c.raw), c.named) << c.raw;
    EXPECT_EQ(LineNameText(c.raw), c.text) << c.raw;
  }
  EXPECT_EQ(LineNameBytes("Офис"), std::string("\xCE\xF4\xE8\xF1") + std::string(12, ' '));
  EXPECT_EQ(LineNameBytes("a very long line name").size(), 16u);
}

class DeviceTableFile : public ::testing::Test {
 protected:
  void Lay(Family family, size_t size, char fill = '\xAA') {
    test::WriteWholeFile(dir.path() + "/" + InfoOf(family).tableName, std::string(size, fill));
  }
  test::TempDir dir;
  FakeClock clock;
};

TEST_F(DeviceTableFile, ByteTenWrittenAndReadBackNeighboursUntouched) {
  Lay(Family::kVA, 10005);
  const std::string before = test::ReadWholeFile(dir / "VA");
  DeviceTable table(dir.path(), Family::kVA, 1, clock);
  ASSERT_TRUE(table.Write(2, slot::kVaQuality, std::string(1, '\x0A')));
  EXPECT_EQ(table.Read(2, slot::kVaQuality, 1), std::string(1, '\x0A'));

  std::string expected = before;
  expected[2 * 2001 + 44] = '\x0A';
  const std::string after = test::ReadWholeFile(dir / "VA");
  EXPECT_EQ(after.size(), 10005u);
  EXPECT_EQ(after, expected);
}

TEST_F(DeviceTableFile, FieldsAtTheirSlotOffsets) {
  Lay(Family::kVB, 12525, '\0');
  DeviceTable table(dir.path(), Family::kVB, 1, clock);
  ASSERT_TRUE(table.Write(24, slot::kSerial, "ZOVRAK_VB000042"));
  ASSERT_TRUE(table.Write(24, slot::VbLineName(4), LineNameBytes("Last")));
  const std::string bytes = test::ReadWholeFile(dir / "VB");
  EXPECT_EQ(bytes.substr(24 * 501 + 5, 15), "ZOVRAK_VB000042");
  EXPECT_EQ(bytes.substr(24 * 501 + 80, 16), "Last            ");
  EXPECT_EQ(table.FindSlotOf("ZOVRAK_VB000042"), 24);
  EXPECT_EQ(table.FindSlotOf("ZOVRAK_VB000043"), std::nullopt);
  EXPECT_EQ(table.FindFreeSlot(), 0);
}

TEST_F(DeviceTableFile, WriteToShortTableRefusedAndNothingGrows) {
  Lay(Family::kVC, 598);  // slot 1 ends before its quality byte at 501 + 97
  DeviceTable table(dir.path(), Family::kVC, 1, clock);
  EXPECT_TRUE(table.Write(1, slot::kConnected, "+"));
  EXPECT_FALSE(table.Write(1, slot::kVcQuality, std::string(1, '\x64')));
  EXPECT_FALSE(table.Write(4, slot::kConnected, "+"));
  EXPECT_EQ(test::ReadWholeFile(dir / "VC").size(), 598u);
  EXPECT_EQ(table.Read(1, slot::kVcQuality, 1), std::nullopt);
  EXPECT_EQ(table.Read(4, slot::kConnected, 1), std::nullopt);
}

TEST_F(DeviceTableFile, MissingTableRefusedNeverCreatedAfterItsAttempts) {
  DeviceTable table(dir.path(), Family::kVA, 20, clock);
  const auto start = clock.Monotonic();
  EXPECT_FALSE(table.Write(0, slot::kConnected, "-"));
  EXPECT_EQ(clock.Monotonic() - start, std::chrono::milliseconds(190));  // 20 tries, 10 ms apart
  EXPECT_FALSE(test::FileExists(dir / "VA"));
  EXPECT_EQ(table.Read(0, slot::kConnected, 1), std::nullopt);
  EXPECT_EQ(table.FindSlotOf("ZOVRAK_VA100001"), std::nullopt);
}

// A pipe under a table's name is a table that cannot be read, never one waited on.
TEST_F(DeviceTableFile, APipeIsNoTable) {
  ASSERT_EQ(::mkfifo((dir / "VB").c_str(), 0644), 0);
  DeviceTable table(dir.path(), Family::kVB, 1, clock);
  EXPECT_EQ(table.ReadWhole(), std::nullopt);
  EXPECT_EQ(table.Read(0, slot::kConnected, 1), std::nullopt);
  EXPECT_FALSE(table.Write(0, slot::kConnected, "+"));
  EXPECT_EQ(table.FindFreeSlot(), std::nullopt);
}

TEST_F(DeviceTableFile, FieldsOutsideTheSlotRefused) {
  Lay(Family::kVA, 10005);
  DeviceTable table(dir.path(), Family::kVA, 1, clock);
  EXPECT_FALSE(table.Write(5, slot::kConnected, "+"));
  EXPECT_FALSE(table.Write(-1, slot::kConnected, "+"));
  EXPECT_FALSE(table.Write(0, 2000, "++"));
  EXPECT_EQ(table.Read(0, 1990, 20), std::nullopt);
}

}  // namespace
}  // namespace sn
