#include "platform/processes.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <algorithm>
#include <climits>
#include <filesystem>

#include "helper_process.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace sn {
namespace {

using Terminated = Processes::TerminateResult;
constexpr Clock::Duration kGenerousGrace = std::chrono::seconds{20};

// A copy of the helper program at `path` (folders made as needed).
void CopyHelperTo(const std::string& path) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::filesystem::copy_file(test::HelperProgram(), path);
  chmod(path.c_str(), 0755);
}

bool Ready(const std::string& file) {
  return test::WaitUntil([&] { return test::FileExists(file); });
}

TEST(Processes, DetachedStartRunsInItsOwnSessionUntilTerminated) {
  test::TempDir dir;
  LinuxProcesses processes;
  std::string error;
  const pid_t pid = processes.StartDetached(test::HelperProgram(), {"idle", dir / "ready"}, &error);
  ASSERT_GT(pid, 0) << error;
  ASSERT_TRUE(Ready(dir / "ready"));
  EXPECT_EQ(getsid(pid), pid);
  EXPECT_TRUE(processes.IsRunning(pid));
  EXPECT_EQ(processes.Terminate(pid, kGenerousGrace), Terminated::kEnded);
  // Reaped, so no zombie is taken for a running program.
  EXPECT_FALSE(processes.IsRunning(pid));
  EXPECT_EQ(processes.Terminate(pid, kGenerousGrace), Terminated::kNotRunning);
}

TEST(Processes, AChildThatEndsByItselfIsNotRunning) {
  LinuxProcesses processes;
  const pid_t pid = processes.StartDetached(test::HelperProgram(), {"no such mode"});
  ASSERT_GT(pid, 0);
  EXPECT_TRUE(test::WaitUntil([&] { return !processes.IsRunning(pid); }));
}

TEST(Processes, OneThatIgnoresSigtermIsKilledAfterTheGrace) {
  test::TempDir dir;
  FakeClock clock;
  LinuxProcesses processes(clock);
  const pid_t pid = processes.StartDetached(test::HelperProgram(), {"ignore-term", dir / "ready"});
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(Ready(dir / "ready"));
  const auto before = clock.Monotonic();
  EXPECT_EQ(processes.Terminate(pid, std::chrono::milliseconds{3000}), Terminated::kKilled);
  EXPECT_GE(clock.Monotonic() - before, std::chrono::milliseconds{3000});
  EXPECT_FALSE(processes.IsRunning(pid));
}

TEST(Processes, ChildrenGetDefaultSignalsWhateverTheStarterIgnoresOrBlocks) {
  test::TempDir dir;
  LinuxProcesses processes;
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction old;
  sigaction(SIGTERM, &ignore, &old);
  sigset_t term;
  sigset_t oldMask;
  sigemptyset(&term);
  sigaddset(&term, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &term, &oldMask);
  const pid_t pid = processes.StartDetached(test::HelperProgram(), {"idle", dir / "ready"});
  pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
  sigaction(SIGTERM, &old, nullptr);
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(Ready(dir / "ready"));
  EXPECT_EQ(processes.Terminate(pid, kGenerousGrace), Terminated::kEnded);
}

TEST(Processes, FindsOnlyTheExactExecutable) {
  test::TempDir root;
  test::TempDir elsewhere;
  const std::string ours = root / "SNHttpServer/SNCti";
  const std::string theirs = elsewhere / "SNHttpServer/SNCti";
  CopyHelperTo(ours);
  CopyHelperTo(theirs);
  LinuxProcesses processes;
  const pid_t mine = processes.StartDetached(ours, {"idle", root / "ready"});
  const pid_t other = processes.StartDetached(theirs, {"idle", elsewhere / "ready"});
  ASSERT_GT(mine, 0);
  ASSERT_GT(other, 0);
  ASSERT_TRUE(Ready(root / "ready"));
  ASSERT_TRUE(Ready(elsewhere / "ready"));

  EXPECT_EQ(processes.FindByExecutable(ours), std::vector<pid_t>{mine});
  EXPECT_EQ(processes.FindByExecutableUnder(root.path(), "SNCti"), std::vector<pid_t>{mine});
  EXPECT_EQ(processes.FindByExecutableUnder(root.path() + "/", "SNCti"), std::vector<pid_t>{mine});
  EXPECT_TRUE(processes.FindByExecutableUnder(root.path(), "SNCt").empty());
  EXPECT_TRUE(processes.FindByExecutableUnder(root.path(), "NCti").empty());
  EXPECT_TRUE(processes.FindByExecutableUnder(root.path(), "../SNCti").empty());
  EXPECT_TRUE(processes.FindByExecutable(root / "SNCti").empty());

  // A program replaced on disk while it runs is still found at its path.
  ASSERT_EQ(unlink(ours.c_str()), 0);
  CopyHelperTo(ours);
  EXPECT_EQ(processes.FindByExecutable(ours), std::vector<pid_t>{mine});

  EXPECT_EQ(processes.Terminate(mine, kGenerousGrace), Terminated::kEnded);
  EXPECT_EQ(processes.Terminate(other, kGenerousGrace), Terminated::kEnded);
  EXPECT_TRUE(processes.FindByExecutable(ours).empty());
}

TEST(Processes, StartFailsWithAReason) {
  test::TempDir dir;
  LinuxProcesses processes;
  struct Case {
    std::string program;
  } cases[] = {{dir / "missing"}, {"relative/SNManager"}, {""}};
  for (const auto& c : cases) {
    std::string error;
    EXPECT_EQ(processes.StartDetached(c.program, {}, &error), -1) << c.program;
    EXPECT_FALSE(error.empty()) << c.program;
  }
}

TEST(Processes, UnknownPidsAreNotRunning) {
  LinuxProcesses processes;
  for (pid_t pid : {0, -1, INT_MAX}) {
    EXPECT_FALSE(processes.IsRunning(pid)) << pid;
    EXPECT_EQ(processes.Terminate(pid, kGenerousGrace), Terminated::kNotRunning) << pid;
  }
  EXPECT_TRUE(processes.IsRunning(getpid()));
  EXPECT_EQ(ExecutableOf(getpid()), std::filesystem::canonical("/proc/self/exe").string());
}

TEST(RunAndWait, GivesTheExitStatus) {
  EXPECT_EQ(RunAndWait("/bin/true", {}), 0);
  EXPECT_EQ(RunAndWait("/bin/false", {}), 1);
  EXPECT_EQ(RunAndWait("/bin/sh", {"-c", "exit 7"}), 7);
  std::string error;
  EXPECT_EQ(RunAndWait("/nonexistent/systemctl", {"start"}, &error), -1);
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace sn
