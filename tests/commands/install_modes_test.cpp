// scripts/install on a root laid out before: what the service keeps (recordings, databases,
// logs) ends up for root and the installation's group only, the settings file for root.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "commands/command_run.h"
#include "support/temp_dir.h"

namespace sn::test {
namespace {

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST(InstallModes, AnExistingRootGetsPrivateModesAndTheSettingsStayForRootAlone) {
  TempDir dir;
  const std::string root = dir / "root";
  const std::vector<std::string> install = {"bash", std::string(SN_SOURCE_DIR) + "/scripts/install",
                                            root, "--no-system-files"};
  const std::vector<std::string> env = ThisEnvironment({"SN_BIN_DIR=" + BinaryDir()});
  CommandResult r = RunCommand(install, env);
  ASSERT_EQ(r.status, 0) << r.out << r.err;

  // As an older installation left them: open to every account.
  const std::string manager = root + "/SNManager";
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
  // The console's folder stays open: every desktop user runs it.
  EXPECT_EQ(ModeOf(root + "/SNConsole") & 0005, 0005);
}

}  // namespace
}  // namespace sn::test
