// The exit command against a real service of a temporary root (direct backend) and real
// console processes: the platform suite's helper program stands in for each.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <filesystem>

#include "fake_launch_environment.h"
#include "launcher/launch_environment.h"
#include "launcher/launcher_tray.h"
#include "platform/processes.h"
#include "platform/registry.h"
#include "platform/service_control.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace sn::launcher {
namespace {

// Builds two install trees in one temporary folder, root/ and other/, each with its own SNConsole
// program, so a test can tell the consoles of this root from same-named ones elsewhere.
class ExitCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* folder :
         {"root", "root/SNService", "root/SNManager", "root/SNConsole", "other", "other/SNConsole"})
      ASSERT_EQ(mkdir((dir_ / folder).c_str(), 0755), 0) << folder;
    for (const char* program :
         {"root/SNService/SNService", "root/SNConsole/SNConsole", "other/SNConsole/SNConsole"}) {
      std::filesystem::copy_file(SN_PLATFORM_HELPER, dir_ / program);
      chmod((dir_ / program).c_str(), 0755);
    }
  }
  // The search covers the whole temporary folder rather than root_ alone, so the console under
  // other/ is ended too, even when a failed assertion cut the test short.
  void TearDown() override {
    for (const pid_t pid : processes_.FindByExecutableUnder(dir_.path(), "SNConsole"))
      processes_.Terminate(pid, std::chrono::seconds{5});
    service_->Stop();
  }

  sn::test::TempDir dir_;
  // Declaration order matters from here on: root_ is built from dir_, service_ from root_ and
  // processes_, and env_ keeps using *service_, so each must be constructed before the next.
  const std::string root_ = dir_ / "root/";
  LinuxProcesses processes_;
  std::unique_ptr<ServiceControl> service_ =
      MakeDirectServiceControl(root_, dir_ / "registry.conf", processes_, std::chrono::seconds{20});
  SystemLaunchEnvironment env_{root_, *service_, processes_, Registry(dir_ / "registry.conf")};
};

TEST_F(ExitCommandTest, StopsTheServiceAndEndsOnlyThisRootsConsoles) {
  const std::string ready = dir_ / "service-ready";
  // The variable is set only around Start(), so the consoles launched later do not get it and
  // cannot touch the ready file.
  setenv("SN_HELPER_READY_FILE", ready.c_str(), 1);
  ASSERT_TRUE(service_->Start());
  unsetenv("SN_HELPER_READY_FILE");
  ASSERT_TRUE(sn::test::WaitUntil([&] { return sn::test::FileExists(ready); }));
  EXPECT_TRUE(env_.ServiceControllable());
  EXPECT_TRUE(env_.ServiceProcessFound());

  env_.StartConsole();  // ROOT/SNConsole/SNConsole, as "Открыть " does
  const pid_t foreign = processes_.StartDetached(dir_ / "other/SNConsole/SNConsole", {});
  ASSERT_GT(foreign, 0);
  // Exactly one match is expected because the search is limited to root_, which leaves the foreign
  // console out. The wait also guarantees that front() below has an element to return.
  ASSERT_TRUE(sn::test::WaitUntil(
      [&] { return processes_.FindByExecutableUnder(root_, "SNConsole").size() == 1; }));
  const pid_t console = processes_.FindByExecutableUnder(root_, "SNConsole").front();

  test::FakeTray tray;
  int quits = 0;
  LauncherTray launcher(tray, env_, env_.ServiceControllable(), [&] { ++quits; });
  ASSERT_EQ(launcher.TryAdd(), LauncherTray::AddStep::kAdded);
  launcher.OnExit();

  EXPECT_TRUE(tray.removed);
  EXPECT_EQ(quits, 1);
  // Checked without waiting, unlike the service below: OnExit must have ended the consoles by the
  // time it returns.
  EXPECT_FALSE(processes_.IsRunning(console));
  // The service was only asked to stop; it ends by itself.
  EXPECT_TRUE(sn::test::WaitUntil([&] { return !service_->IsRunning(); }));
  EXPECT_TRUE(processes_.IsRunning(foreign));
}

TEST_F(ExitCommandTest, NotControllableWhenTheServiceCannotBeRun) {
  // Mode 0644 leaves the file in place but takes away its execute permission, so presence alone
  // must not count as controllable.
  ASSERT_EQ(chmod((dir_ / "root/SNService/SNService").c_str(), 0644), 0);
  EXPECT_FALSE(env_.ServiceControllable());
  EXPECT_FALSE(env_.ServiceProcessFound());
}

}  // namespace
}  // namespace sn::launcher
