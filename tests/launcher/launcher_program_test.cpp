/*
 * Runs the launcher's program flow on the real Qt event loop, with the system, clock, tray and
 * message display replaced through LauncherParts. RunLauncher covers start-up, the icon retries
 * and the resident phase; RunGuardedLauncher first takes the per-logon mutex and gives up when
 * another launcher holds it. The last test turns this round and puts the real QtTrayIcon in front
 * of a fake environment. A QApplication must exist before these tests run, since they only fetch
 * the current instance.
 */
#include "launcher/gui/launcher_program.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTimer>
#include <cstdlib>

#include <gtest/gtest.h>

#include "fake_launch_environment.h"
#include "launcher/gui/qt_tray_icon.h"
#include "launcher/launcher_texts.h"
#include "platform/named_mutex.h"
#include "support/temp_dir.h"

namespace sn::launcher {
namespace {

using test::FakeLaunchEnvironment;
using test::FakeTray;

// parts_ holds raw pointers to the fixture's own fakes, so it must not be used after the fixture
// is gone. The runtime folder is redirected to a temporary one, so the guard's file does not clash
// with a launcher running in the tester's session.
class LauncherProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    // Copied before setenv, which may invalidate the pointer from getenv. hadRuntime_ keeps an
    // unset variable apart from an empty one, so TearDown can restore either.
    saved_ = saved ? saved : "";
    hadRuntime_ = saved != nullptr;
    setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
    parts_.env = &env_;
    parts_.clock = &clock_;
    parts_.tray = &tray_;
    parts_.showMessage = [this](const char* text) { messages_.push_back(text); };
    // A minimal pause, so that the tests with many refused icons do not wait long between
    // attempts.
    parts_.trayRetryPause = Clock::Duration{1};
  }
  void TearDown() override {
    if (hadRuntime_)
      setenv("XDG_RUNTIME_DIR", saved_.c_str(), 1);
    else
      unsetenv("XDG_RUNTIME_DIR");
  }

  // The cast is unchecked: the running instance must really be a QApplication, not a bare
  // QCoreApplication.
  QApplication& app() { return *static_cast<QApplication*>(QCoreApplication::instance()); }

  sn::test::TempDir runtime_;
  std::string saved_;
  bool hadRuntime_ = false;
  FakeClock clock_;
  FakeLaunchEnvironment env_{clock_};
  FakeTray tray_;
  LauncherParts parts_;
  std::vector<std::string> messages_;
};

TEST_F(LauncherProgramTest, ResidentUntilTheExitCommand) {
  env_.controllable = true;
  env_.settings = {{"startwithconsole", 1}, {"trey", 1}};
  // Three refusals mean that the fourth Add succeeds, hence the 4 in the poll below and in
  // addCalls.
  tray_.failures = 3;  // the notification area comes up late
  tray_.log = &env_.events;
  parts_.onResident = [&](LauncherTray& tray) {
    // From the event loop, once the icon is up: "Выход".
    QTimer* poll = new QTimer(&app());
    QObject::connect(poll, &QTimer::timeout, [&tray, poll] {
      if (!tray.exiting() && tray.attempts() == 4) {
        // Stopped first so that it cannot fire again during the exit, and deleted later because
        // this code runs inside the timer's own signal.
        poll->stop();
        poll->deleteLater();
        tray.OnExit();
      }
    });
    poll->start(1);
  };
  EXPECT_EQ(RunGuardedLauncher(app(), {}, parts_), 0);
  EXPECT_EQ(tray_.addCalls, 4);
  EXPECT_TRUE(tray_.removed);
  // The fake tray logs into the same list, so this one comparison also proves that the icon goes
  // after the stop request and before the consoles are ended.
  EXPECT_EQ(env_.events,
            (std::vector<std::string>{"service-start@300", "console@1300", "service-stop",
                                      "tray-removed", "end-consoles"}));
  EXPECT_TRUE(messages_.empty());
}

// The service counts as running, so nothing is started and only the icon attempts remain. Running
// out of them is still a normal end with exit code 0.
TEST_F(LauncherProgramTest, EndsWhenTheIconNeverComesUp) {
  env_.controllable = true;
  env_.walksUntilFound = 1;
  env_.settings = {{"trey", 1}};
  tray_.failures = 1'000'000;
  EXPECT_EQ(RunLauncher(app(), {}, parts_), 0);
  EXPECT_EQ(tray_.addCalls, kTrayAddAttempts);
}

TEST_F(LauncherProgramTest, ByHandWithoutRightsTellsToRunAsAdministrator) {
  env_.settings = {{"trey", 1}};
  EXPECT_EQ(RunLauncher(app(), {}, parts_), 0);
  EXPECT_EQ(messages_, std::vector<std::string>{kRunAsAdministratorText});
  EXPECT_EQ(tray_.addCalls, 0);
  EXPECT_TRUE(env_.events.empty());
}

// The settings map is empty, so trey reads as 0; without an icon the launcher returns instead of
// staying resident.
TEST_F(LauncherProgramTest, AtLogonWithTheIconOffItEndsAtOnce) {
  env_.controllable = true;
  EXPECT_EQ(RunLauncher(app(), {"/avto"}, parts_), 0);
  EXPECT_TRUE(messages_.empty());
  EXPECT_EQ(tray_.addCalls, 0);
  EXPECT_TRUE(env_.events.empty());
}

TEST_F(LauncherProgramTest, ASecondLauncherSaysSoAndLeavesTheFirstAlone) {
  // The first launcher of this logon holds the guard.
  NamedMutex first = NamedMutex::PerLogon(kInstanceMutexName);
  // An assertion, because without the lock the launcher below would take itself for the first one
  // and carry on.
  ASSERT_EQ(first.TryLockFor(Clock::Duration::zero()), NamedMutex::Result::kLocked);
  EXPECT_EQ(first.path(), runtime_ / "mutexsnlaun");
  env_.controllable = true;
  env_.settings = {{"trey", 1}};
  EXPECT_EQ(RunGuardedLauncher(app(), {}, parts_), 0);
  EXPECT_EQ(messages_, std::vector<std::string>{kAlreadyRunningText});
  EXPECT_EQ(env_.walks, 0);  // it did not even look
  EXPECT_TRUE(env_.events.empty());
  first.Unlock();
}

TEST(QtTrayIcon, MenuTextsAndTheExitItemFollowTheRights) {
  QtTrayIcon icon;
  FakeClock clock;
  FakeLaunchEnvironment env(clock);
  LauncherTray tray(icon, env, false, nullptr);
  icon.Bind(tray);
  EXPECT_FALSE(icon.Add());  // the offscreen platform has no notification area
  QMenu* menu = nullptr;
  // The icon offers no access to its menu here, so it is looked up among the application's
  // widgets; with several menus alive, the last one found would be used.
  for (QWidget* w : QApplication::allWidgets())
    if (auto* m = qobject_cast<QMenu*>(w)) menu = m;
  ASSERT_NE(menu, nullptr);
  const auto actions = menu->actions();
  ASSERT_EQ(actions.size(), 2);
  EXPECT_EQ(actions[0]->text().toStdString(), kOpenItemText);
  EXPECT_EQ(actions[1]->text().toStdString(), kExitItemText);
  EXPECT_TRUE(actions[0]->isEnabled());
  EXPECT_FALSE(actions[1]->isEnabled());
  actions[0]->trigger();
  EXPECT_EQ(env.events, std::vector<std::string>{"console@0"});
  // Enabled by hand so that only the aboutToShow handler can turn it off again.
  actions[1]->setEnabled(true);
  emit menu->aboutToShow();
  EXPECT_FALSE(actions[1]->isEnabled());
}

}  // namespace
}  // namespace sn::launcher
