/*
 * Runs the device table command in-process against zeroed tables in a temporary folder. Each call
 * goes through Run, which leaves the exit status, the output and the error text to be checked.
 * Field then reads the table file back, so the tests see what reached the disk.
 */
#include "tools/device_table_command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "common/settings/device_table.h"
#include "common/text/text_codec.h"
#include "support/temp_dir.h"

namespace sn::tools {
namespace {

using test::TempDir;
using test::WriteWholeFile;

class DeviceTableCommandTest : public ::testing::Test {
 protected:
  // With all bytes zero no slot has a serial yet, so the first claim in a table gets slot 0.
  DeviceTableCommandTest() {
    std::filesystem::create_directories(dir / "SNManager");
    WriteWholeFile(dir / "SNManager/VA", std::string(5 * 2001, '\0'));
    WriteWholeFile(dir / "SNManager/VB", std::string(25 * 501, '\0'));
    WriteWholeFile(dir / "SNManager/VC", std::string(25 * 501, '\0'));
  }
  // Puts the temporary folder in front as ROOT, so the tests pass arguments from the serial on.
  // The streams are emptied first and hold the text of the latest run alone.
  int Run(std::vector<std::string> args) {
    out.str("");
    err.str("");
    args.insert(args.begin(), dir.path());
    return RunDeviceTableCommand(args, out, err);
  }
  std::string Field(Family family, int slot, size_t offset, size_t width) {
    return *DeviceTable(dir / "SNManager", family).Read(slot, offset, width);
  }

  TempDir dir;
  std::ostringstream out, err;
};

TEST_F(DeviceTableCommandTest, ClaimsAFreeSlotThenFindsItAgainAndKeepsWhatWasSet) {
  // This serial takes slot 0, so the next one must be given slot 1; the command prints the slot
  // number.
  ASSERT_EQ(Run({"ZOVRAK_VA100009"}), 0) << err.str();
  EXPECT_EQ(out.str(), "0\n");
  ASSERT_EQ(Run({"ZOVRAK_VA100001", "--idle", "55,d5", "--name", "1=Первая", "--name", "30=Last"}),
            0)
      << err.str();
  EXPECT_EQ(out.str(), "1\n");
  EXPECT_EQ(Field(Family::kVA, 1, slot::kSerial, 15), "ZOVRAK_VA100001");
  EXPECT_EQ(Field(Family::kVA, 1, slot::kConnected, 1), "-");
  EXPECT_EQ(Field(Family::kVA, 1, slot::kVaIdleA, 1), "\x55");
  EXPECT_EQ(Field(Family::kVA, 1, slot::kVaIdleB, 1), "\xD5");
  // The six letters are 12 bytes in UTF-8 but 6 in code page 1251, which leaves 10 blanks to fill
  // the 16.
  EXPECT_EQ(Field(Family::kVA, 1, slot::VaLineName(1), 16),
            Utf8ToCp1251("Первая") + std::string(10, ' '));
  // A line that was given no name holds blanks, not the zero bytes of the empty table.
  EXPECT_EQ(Field(Family::kVA, 1, slot::VaLineName(2), 16), std::string(16, ' '));
  EXPECT_EQ(Field(Family::kVA, 1, slot::VaLineName(30), 16), "Last" + std::string(12, ' '));

  // The same serial finds slot 1 again, and what this run does not mention, the first name and the
  // idle bytes, stays.
  ASSERT_EQ(Run({"ZOVRAK_VA100001", "--name", "2=Second"}), 0);
  EXPECT_EQ(out.str(), "1\n");
  EXPECT_EQ(Field(Family::kVA, 1, slot::VaLineName(1), 16).substr(0, 6), Utf8ToCp1251("Первая"));
  EXPECT_EQ(Field(Family::kVA, 1, slot::kVaIdleA, 1), "\x55");

  ASSERT_EQ(Run({"ZOVRAK_VC100001", "--name", "8=Row four"}), 0);
  EXPECT_EQ(Field(Family::kVC, 0, slot::VcLineName(8), 16), "Row four" + std::string(8, ' '));
}

TEST_F(DeviceTableCommandTest, WrongUsageChangesNothing) {
  const std::string before = test::ReadWholeFile(dir / "SNManager/VB");
  struct Case {
    std::vector<std::string> args;
    const char* why;
  };
  // In ASCII "/" comes just before "0", so that serial tests the lower edge of the digit check.
  // The bytes CF E5 F0 are not UTF-8 because E5 cannot continue a sequence begun by CF.
  const std::vector<Case> cases = {
      {{"ZOVRAK_VB100001", "--name", "5=Fifth"}, "lines 1 to 4"},
      {{"ZOVRAK_VB100001", "--idle", "55,D5"}, "VA recorders only"},
      {{"ZOVRAK_VB10000/"}, "not a recorder serial"},
      {{"ZOVRAK_VB100001", "--name", "1"}, "LINE=NAME"},
      {{"ZOVRAK_VB100001", "--name", "1=\xcf\xe5\xf0"}, "not UTF-8"},
      {{}, "a ROOT and a SERIAL"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.args), 2);
    EXPECT_NE(err.str().find(c.why), std::string::npos) << err.str();
  }
  EXPECT_EQ(test::ReadWholeFile(dir / "SNManager/VB"), before);
  // A table that cannot be read gives status 1, unlike the 2 of wrong usage.
  std::filesystem::remove(dir / "SNManager/VB");
  EXPECT_EQ(Run({"ZOVRAK_VB100001"}), 1);
  EXPECT_NE(err.str().find("cannot be read"), std::string::npos);
}

}  // namespace
}  // namespace sn::tools
