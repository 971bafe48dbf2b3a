// The SNManager program itself, run as a process in a temporary install root.
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>
#include <cstdio>
#include <filesystem>

#include "common/recording/spool_header.h"
#include "common/settings/settings_file.h"
#include "spine_fixtures.h"
#include "support/wait_until.h"

extern char** environ;

namespace sn::manager {
namespace {

pid_t Spawn(const std::string& program) {
  pid_t pid = -1;
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) return -1;
  return pid;
}

int ExitStatus(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Two seconds of VA audio behind its spool header.
std::string VaRecording() {
  return SpoolHeader(Family::kVA, 32000) + std::string(32000, '\xD5');
}

TEST(ManagerProgram, FilesRecordingsAndEndsCleanlyOnSigterm) {
  test::ManagerRoot root;
  root.PutSerial(Family::kVA, 0, "ZOVRAK_VA100001");
  root.PutLineName(Family::kVA, 0, 27, "Office");
  root.PutLineName(Family::kVA, 0, 27 + 19, "Hall");
  const std::string store = root.root / "rec";
  ASSERT_EQ(::mkdir(store.c_str(), 0755), 0);
  SettingsData data;
  data.general.recFolder = store;
  data.general.minLen = 1;
  data.general.sizeLimit = 100;
  sn::test::WriteWholeFile(root.managerDir + "/data", SerializeSettings(data));
  // One recording left from before the start, one handed over while the program runs.
  root.PutFile("005.03.2024 10 15 30 ZOVRAK_VA100001 - 1.wav", VaRecording());

  const std::string program = root.managerDir + "/SNManager";
  std::filesystem::copy_file(sn::test::BinaryDir() + "/SNManager", program);
  // Started by hand with an open mask, the program still makes its folders private (the
  // files it moves keep the service's modes).
  const mode_t mask = ::umask(022);
  const pid_t pid = Spawn(program);
  ::umask(mask);
  ASSERT_GT(pid, 0);
  const std::string day = store + "/VoiceData/20240305";
  ASSERT_TRUE(sn::test::WaitUntil([&] { return sn::test::FileExists(day + "/Office101530.wav"); }))
      << root.log();

  // A second copy for the same root ends at once.
  const pid_t second = Spawn(program);
  ASSERT_GT(second, 0);
  EXPECT_EQ(ExitStatus(second), 1);

  root.PutFile("305.03.2024 10 16 00 ZOVRAK_VA100001 - 2.wav", VaRecording());
  ASSERT_EQ(std::rename((root.spool() + "/305.03.2024 10 16 00 ZOVRAK_VA100001 - 2.wav").c_str(),
                        (root.spool() + "/005.03.2024 10 16 00 ZOVRAK_VA100001 - 2.wav").c_str()),
            0);
  ASSERT_TRUE(sn::test::WaitUntil([&] { return sn::test::FileExists(day + "/Hall101600.wav"); }))
      << root.log();

  EXPECT_EQ(sn::test::ModeOf(store + "/VoiceData"), 0750u);
  EXPECT_EQ(sn::test::ModeOf(day), 0750u);

  ASSERT_EQ(kill(pid, SIGTERM), 0);
  EXPECT_EQ(ExitStatus(pid), 0);  // under the sanitizers a leak or a stray thread shows here
  for (const auto& name : sn::test::ListFolder(root.spool()))
    EXPECT_EQ(name.rfind("play", 0), 0u) << name;  // only the notices remain
}

}  // namespace
}  // namespace sn::manager
