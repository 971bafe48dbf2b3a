// A root copied whole, installed again: its settings point at its own folders, and its manager
// files into its own store and "calls" table, not the original's.
#include "tools/moved_root.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>

#include "common/recording/calls_schema.h"
#include "common/recording/spool_header.h"
#include "common/settings/settings_file.h"
#include "platform/database.h"
#include "support/temp_dir.h"
#include "support/text_count.h"
#include "support/wait_until.h"
#include "tools/first_settings.h"
#include "tools/install_root.h"

extern char** environ;

namespace sn::tools {
namespace {

namespace fs = std::filesystem;
using test::FileExists;
using test::TempDir;

constexpr const char* kSerial = "ZOVRAK_VA100001";
constexpr const char* kRecording = "005.03.2024 10 15 30 ZOVRAK_VA100001 - 1.wav";

int64_t CallRows(const std::string& root) {
  Database db = Database::Open(root + "/SNManager/Records.mdb");
  Statement count = db.Prepare("SELECT count(*) FROM calls");
  EXPECT_TRUE(count.Step());
  return count.ColumnInt64(0);
}

GeneralSettings Settings(const std::string& root) {
  SettingsData data;
  std::string error;
  EXPECT_EQ(ReadSettingsFile(root + "/SNManager/data", data, error), SettingsResult::kOk) << error;
  return data.general;
}

std::string ManagerLog(const std::string& root) {
  const std::string path = root + "/SNManager/SNManager.log";
  return FileExists(path) ? test::ReadWholeFile(path) : std::string();
}

// The root's manager, run until `done` holds.
void RunManager(const std::string& root, const std::function<bool()>& done) {
  const std::string program = root + "/SNManager/SNManager";
  pid_t pid = -1;
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ), 0);
  EXPECT_TRUE(test::WaitUntil(done)) << ManagerLog(root);
  ::kill(pid, SIGTERM);
  int status = 0;
  EXPECT_EQ(::waitpid(pid, &status, 0), pid);
}

class MovedRootTest : public ::testing::Test {
 protected:
  MovedRootTest() {
    fs::create_directories(dir / "bin");
    fs::copy_file(test::BinaryDir() + "/SNManager", dir / "bin/SNManager");
  }
  InstallRootReport SetUp(const std::string& root) {
    return SetUpInstallRoot({root, dir / "bin", std::string(SN_SOURCE_DIR) + "/packaging"});
  }
  TempDir dir;
};

TEST_F(MovedRootTest, ACopiedRootInstalledAgainFilesIntoItsOwnStore) {
  const std::string original = dir / "original";
  const std::string copy = dir / "copy";
  ASSERT_TRUE(SetUp(original).problems.empty());
  FirstSettingsOptions first{original, "x", PasswordHashLimits::Minimum()};
  ASSERT_EQ(CreateFirstSettings(first).outcome, FirstSettingsOutcome::kCreated);
  {
    // One VA recorder whose first line is "Office".
    std::fstream va(original + "/SNManager/VA", std::ios::in | std::ios::out | std::ios::binary);
    va.seekp(5);
    va.write(kSerial, 15);
    va.seekp(27);
    va.write("Office          ", 16);
  }
  fs::copy(original, copy, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  const std::string originalData = test::ReadWholeFile(original + "/SNManager/data");

  // Run as it was copied, the copy's manager names the store it would file into.
  RunManager(copy,
             [&] { return test::CountOf(ManagerLog(copy), "лежит в другой установке") == 2; });
  const std::string stale = ManagerLog(copy);
  EXPECT_NE(
      stale.find("Папка записей " + original + "/SNManager лежит в другой установке " + original),
      std::string::npos)
      << stale;
  EXPECT_NE(stale.find("Папка базы звонков " + original + "/SNManager"), std::string::npos);

  const InstallRootReport report = SetUp(copy);
  EXPECT_TRUE(report.problems.empty());
  EXPECT_EQ(
      report.repointed,
      (std::vector<std::string>{"recFolder: " + original + "/SNManager -> " + copy + "/SNManager",
                                "dbFolder: " + original + "/SNManager -> " + copy + "/SNManager"}));
  EXPECT_EQ(Settings(copy).recFolder, copy + "/SNManager");
  EXPECT_EQ(Settings(copy).dbFolder, copy + "/SNManager");
  EXPECT_EQ(test::ReadWholeFile(original + "/SNManager/data"), originalData);
  EXPECT_TRUE(SetUp(copy).repointed.empty()) << "a second run finds nothing to point";

  test::WriteWholeFile(copy + "/SNManager/TempData/" + kRecording,
                       SpoolHeader(Family::kVA, 32000) + std::string(32000, '\xD5'));
  const std::string stored = copy + "/SNManager/VoiceData/20240305/Office101530.wav";
  RunManager(copy, [&] { return FileExists(stored) && CallRows(copy) == 1; });
  EXPECT_EQ(test::CountOf(ManagerLog(copy), "лежит в другой установке"), 2u)
      << "none after the install";
  EXPECT_FALSE(FileExists(original + "/SNManager/VoiceData"));
  EXPECT_EQ(CallRows(original), 0);
}

TEST(RepointFolders, OnlyFoldersInTheOldRootMove) {
  GeneralSettings g;
  g.recFolder = "/opt/old/SNManager/";
  g.dbFolder = "/opt/older/db";  // another folder that merely begins alike
  g.tariffFolder = "/opt/old";
  const auto moved = RepointFolders(g, "/opt/old", "/srv/new");
  EXPECT_EQ(moved.size(), 2u);
  EXPECT_EQ(g.recFolder, "/srv/new/SNManager/");
  EXPECT_EQ(g.dbFolder, "/opt/older/db");
  EXPECT_EQ(g.tariffFolder, "/srv/new");
  EXPECT_TRUE(RepointFolders(g, "/srv/new", "/srv/new").empty());
}

}  // namespace
}  // namespace sn::tools
