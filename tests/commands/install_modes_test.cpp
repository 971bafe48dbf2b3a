// scripts/install on a root laid out before: what the service keeps (recordings, databases,
// logs) ends up for root and the installation's group only, the settings file for root.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "commands/command_run.h"
#include "common/settings/settings_file.h"
#include "support/temp_dir.h"

namespace sn::test {
namespace {

TEST(InstallModes, AnExistingRootGetsPrivateModesAndTheSettingsStayForRootAlone) {
  TempDir dir;
  const std::string root = dir / "root";
  const std::vector<std::string> install = {"bash", std::string(SN_SOURCE_DIR) + "/scripts/install",
                                            root, "--no-system-files"};
  const std::vector<std::string> env = ThisEnvironment({"SN_BIN_DIR=" + BinaryDir()});
  CommandResult r = RunCommand(install, env);
  ASSERT_EQ(r.status, 0) << r.out << r.err;

  // As an older installation left them: open to every account, with the store and the call
  // database moved out of the root.
  const std::string manager = root + "/SNManager";
  const std::string elsewhere = dir / "elsewhere";
  SettingsData settings;
  std::string error;
  ASSERT_EQ(ReadSettingsFile(manager + "/data", settings, error), SettingsResult::kOk) << error;
  settings.general.recFolder = elsewhere;
  settings.general.dbFolder = elsewhere;
  WriteWholeFile(manager + "/data", SerializeSettings(settings));
  std::filesystem::create_directories(elsewhere + "/VoiceData/20260102");
  WriteWholeFile(elsewhere + "/VoiceData/20260102/L2100000.wav", "call");
  WriteWholeFile(elsewhere + "/Records.mdb", "db");
  WriteWholeFile(elsewhere + "/other.txt", "not ours");
  for (const std::string& folder : {elsewhere, elsewhere + "/VoiceData/20260102"})
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
  for (const std::string& file : {elsewhere + "/VoiceData/20260102/L2100000.wav",
                                  elsewhere + "/Records.mdb", elsewhere + "/other.txt"})
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
  std::filesystem::create_directories(manager + "/VoiceData/20260101");
  WriteWholeFile(manager + "/VoiceData/20260101/L1100000.wav", "call");
  WriteWholeFile(manager + "/SNService.log", "log\n");
  for (const std::string& folder :
       {manager, manager + "/VoiceData", manager + "/TempData", manager + "/VoiceData/20260101"})
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
  for (const char* file :
       {"Records.mdb", "Language.mdb", "SNService.log", "data", "VoiceData/20260101/L1100000.wav"})
    ASSERT_EQ(::chmod((manager + "/" + file).c_str(), 0644), 0) << file;

  r = RunCommand(install, env);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const struct {
    const char* path;
    mode_t mode;
  } expected[] = {
      {"", 0750},
      {"/VoiceData", 0750},
      {"/VoiceData/20260101", 0750},
      {"/TempData", 0750},
      {"/VoiceData/20260101/L1100000.wav", 0640},
      {"/Records.mdb", 0640},
      {"/Language.mdb", 0640},
      {"/SNService.log", 0640},
      {"/data", 0600},
      {"/SNManager", 0750},
  };
  for (const auto& e : expected) EXPECT_EQ(ModeOf(manager + e.path) & 0777, e.mode) << e.path;
  EXPECT_EQ(ModeOf(elsewhere + "/VoiceData") & 0777, 0750u);
  EXPECT_EQ(ModeOf(elsewhere + "/VoiceData/20260102") & 0777, 0750u);
  EXPECT_EQ(ModeOf(elsewhere + "/VoiceData/20260102/L2100000.wav") & 0777, 0640u);
  EXPECT_EQ(ModeOf(elsewhere + "/Records.mdb") & 0777, 0640u);
  // The folders the store and the database lie in are not the system's own.
  EXPECT_EQ(ModeOf(elsewhere) & 0777, 0755u);
  EXPECT_EQ(ModeOf(elsewhere + "/other.txt") & 0777, 0644u);
  // The console's folder stays open: every desktop user runs it.
  EXPECT_EQ(ModeOf(root + "/SNConsole") & 0005, 0005);
}

}  // namespace
}  // namespace sn::test
