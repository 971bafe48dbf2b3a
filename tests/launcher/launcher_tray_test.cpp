/*
 * Drives LauncherTray directly, with no event loop: the test itself plays the caller that repeats
 * TryAdd until it answers kAdded or kGiveUp. The fake tray and environment record what the tray
 * logic does to them, and a counting callback stands for quitting. Together the tests fix the
 * retry limit, the order of the exit steps and the rule that Exit works only with control over the
 * service.
 */
#include "launcher/launcher_tray.h"

#include <gtest/gtest.h>

#include "fake_launch_environment.h"

namespace sn::launcher {
namespace {

using test::FakeLaunchEnvironment;
using test::FakeTray;

class LauncherTrayTest : public ::testing::Test {
 protected:
  FakeClock clock_;
  FakeLaunchEnvironment env_{clock_};
  FakeTray tray_;
  int quits_ = 0;
};

TEST_F(LauncherTrayTest, ExitIsEnabledExactlyWhenTheServiceIsControllable) {
  for (const bool controllable : {true, false}) {
    FakeTray tray;
    LauncherTray launcher(tray, env_, controllable, nullptr);
    EXPECT_EQ(tray.exitEnabled, controllable);
    // Set to the opposite, so the next check passes only if opening the menu applies the rights
    // afresh. The first check does the same for the constructor in the false case, as the fake
    // starts out enabled.
    tray.exitEnabled = !controllable;
    launcher.OnMenuAboutToShow();
    EXPECT_EQ(tray.exitEnabled, controllable);
  }
}

TEST_F(LauncherTrayTest, TheIconIsRetriedThenGivenUpAfter600Failures) {
  tray_.failures = 2;
  LauncherTray launcher(tray_, env_, true, nullptr);
  EXPECT_EQ(launcher.TryAdd(), LauncherTray::AddStep::kRetry);
  EXPECT_EQ(launcher.TryAdd(), LauncherTray::AddStep::kRetry);
  EXPECT_EQ(launcher.TryAdd(), LauncherTray::AddStep::kAdded);
  EXPECT_TRUE(tray_.shown);

  FakeTray never;
  never.failures = 1'000'000;
  LauncherTray invisible(never, env_, true, nullptr);
  // The loop makes attempts 1 to 599, which must all ask for a retry; the call after it is number
  // 600 and gives up.
  for (int i = 1; i < kTrayAddAttempts; ++i)
    ASSERT_EQ(invisible.TryAdd(), LauncherTray::AddStep::kRetry) << i;
  EXPECT_EQ(invisible.TryAdd(), LauncherTray::AddStep::kGiveUp);
  EXPECT_EQ(never.addCalls, 600);
}

TEST_F(LauncherTrayTest, OpenStartsTheConsoleAndExitStopsEverythingInOrder) {
  // Tray and environment write to one list, which makes their relative order visible.
  tray_.log = &env_.events;
  LauncherTray launcher(tray_, env_, true, [&] { ++quits_; });
  ASSERT_EQ(launcher.TryAdd(), LauncherTray::AddStep::kAdded);
  launcher.OnOpenConsole();
  launcher.OnExit();
  EXPECT_EQ(env_.events, (std::vector<std::string>{"console@0", "service-stop", "tray-removed",
                                                   "end-consoles"}));
  EXPECT_EQ(quits_, 1);
  EXPECT_TRUE(launcher.exiting());

  // Clicks that arrive after the exit command started are ignored.
  launcher.OnOpenConsole();
  launcher.OnMenuAboutToShow();
  launcher.OnExit();
  // Still the four events from before: a second exit must neither stop the service again nor call
  // the quit callback twice.
  EXPECT_EQ(env_.events.size(), 4u);
  EXPECT_EQ(quits_, 1);
}

// The exit command checks the rights itself and does not rely on the menu item being greyed out,
// so a direct call has no effect either.
TEST_F(LauncherTrayTest, ADisabledExitDoesNothing) {
  LauncherTray launcher(tray_, env_, false, [&] { ++quits_; });
  launcher.OnOpenConsole();  // "Открыть " always works
  launcher.OnExit();
  EXPECT_EQ(env_.events, std::vector<std::string>{"console@0"});
  EXPECT_EQ(quits_, 0);
}

}  // namespace
}  // namespace sn::launcher
