/*
 * Checks how the launcher decides what to do at start, from the pure mapping of facts to a plan up
 * to RunStartUp, which gathers the facts, decides and acts. DecideLaunch and IsLogonStart are
 * tested with plain tables, while ProbeServiceRunning and RunStartUp work on a
 * FakeLaunchEnvironment. That environment shares its FakeClock with the code under test, so pauses
 * show up as exact millisecond stamps in walkTimes and events. A test that needs a second run
 * builds a new clock and environment, because both keep their state.
 */
#include "launcher/launch_decision.h"

#include <gtest/gtest.h>

#include "fake_launch_environment.h"
#include "launcher/launch_startup.h"

namespace sn::launcher {
namespace {

using test::FakeLaunchEnvironment;

// One case: the five facts, then the plan they must give; `what` names the row when it fails.
struct Row {
  const char* what;
  bool controllable;
  bool running;
  bool logon;
  bool withConsole;
  bool tray;
  LaunchPlan plan;
};

constexpr LaunchMessage kAdmin = LaunchMessage::kRunAsAdministrator;
constexpr LaunchMessage kNone = LaunchMessage::kNone;

// A running service or a logon start launches nothing, and the icon just follows the tray flag. By
// hand with control, the service is started in each row, while console and icon follow their own
// flags. By hand without control, the plan is the administrator message alone, and even a tray
// flag that is on gives no icon.
TEST(DecideLaunch, EveryRowOfTheTable) {
  // plan: {startService, startConsole, showIcon, message}
  const Row rows[] = {
      {"no control, running, icon", false, true, false, true, true, {false, false, true, kNone}},
      {"no control, running, no icon",
       false,
       true,
       false,
       true,
       false,
       {false, false, false, kNone}},
      {"no control, logon, icon", false, false, true, true, true, {false, false, true, kNone}},
      {"no control, logon, no icon", false, false, true, true, false, {false, false, false, kNone}},
      {"no control, by hand", false, false, false, true, false, {false, false, false, kAdmin}},
      {"no control, by hand, icon on",
       false,
       false,
       false,
       true,
       true,
       {false, false, false, kAdmin}},
      {"control, running", true, true, false, true, true, {false, false, true, kNone}},
      {"control, running, no icon", true, true, false, true, false, {false, false, false, kNone}},
      {"control, logon", true, false, true, true, true, {false, false, true, kNone}},
      {"control, logon, no icon", true, false, true, false, false, {false, false, false, kNone}},
      {"control, by hand, both on", true, false, false, true, true, {true, true, true, kNone}},
      {"control, by hand, no console", true, false, false, false, true, {true, false, true, kNone}},
      {"control, by hand, no icon", true, false, false, true, false, {true, true, false, kNone}},
      {"control, by hand, both off", true, false, false, false, false, {true, false, false, kNone}},
  };
  for (const Row& row : rows) {
    // The initialisation is positional and all five values are bool, so swapping two of them or
    // reordering the fields of LaunchFacts would still compile and test the wrong facts.
    const LaunchFacts facts{row.controllable, row.running, row.logon, row.withConsole, row.tray};
    const LaunchPlan plan = DecideLaunch(facts);
    EXPECT_EQ(plan, row.plan) << row.what;
  }
}

// Case, stray spaces, a missing slash and the position all matter, while arguments after the first
// are ignored. The empty list has no first argument and must give false.
TEST(IsLogonStart, OnlyTheExactFirstArgument) {
  const std::pair<std::vector<std::string>, bool> cases[] = {
      {{}, false},        {{"/avto"}, true},       {{"/avto", "x"}, true}, {{"/AVTO"}, false},
      {{"/Avto"}, false}, {{"x", "/avto"}, false}, {{"/avto "}, false},    {{" /avto"}, false},
      {{"avto"}, false},  {{""}, false},
  };
  // front() on an empty vector is undefined, so the empty case gets a printed name of its own.
  for (const auto& [args, want] : cases)
    EXPECT_EQ(IsLogonStart(args), want) << (args.empty() ? "(none)" : args.front());
}

// The third miss is followed by a pause as well. It cannot be seen in walkTimes, but it is why the
// start-up tests below expect the service start at 300 and not at 200.
TEST(ProbeServiceRunning, ThreeWalksWithAPauseAfterEachMiss) {
  FakeClock clock;
  FakeLaunchEnvironment never(clock);
  EXPECT_FALSE(ProbeServiceRunning(never, clock));
  EXPECT_EQ(never.walkTimes, (std::vector<long>{0, 100, 200}));
  EXPECT_EQ(never.walks, 3);

  FakeClock clock2;
  FakeLaunchEnvironment second(clock2);
  second.walksUntilFound = 2;
  EXPECT_TRUE(ProbeServiceRunning(second, clock2));
  EXPECT_EQ(second.walkTimes, (std::vector<long>{0, 100}));  // found: no further pause

  FakeClock clock3;
  FakeLaunchEnvironment third(clock3);
  third.walksUntilFound = 3;
  EXPECT_TRUE(ProbeServiceRunning(third, clock3));
  EXPECT_EQ(third.walks, 3);
}

// clock_ must stay declared before env_, whose constructor reads the clock to fix its time zero.
class StartUpTest : public ::testing::Test {
 protected:
  FakeClock clock_;
  FakeLaunchEnvironment env_{clock_};
};

TEST_F(StartUpTest, ByHandStartsTheServiceAndTheConsoleASecondLater) {
  env_.controllable = true;
  env_.settings = {{"startwithconsole", 1}, {"trey", 1}};
  const auto r = RunStartUp(env_, clock_, {});
  // The probe's three walks take 300 ms; the console follows the start request by 1000 ms.
  EXPECT_EQ(env_.events, (std::vector<std::string>{"service-start@300", "console@1300"}));
  EXPECT_TRUE(r.plan.showIcon);
  EXPECT_TRUE(r.facts.serviceControllable);
}

// The first walk finds the service, so logonStart stays false although "/avto" is passed: that
// fact is filled in only when the service is not running.
TEST_F(StartUpTest, ARunningServiceStartsNothingAndTheArgumentIsNotLookedAt) {
  env_.controllable = true;
  env_.walksUntilFound = 1;
  env_.settings = {{"startwithconsole", 1}, {"trey", 1}};
  const auto r = RunStartUp(env_, clock_, {"/avto"});
  EXPECT_TRUE(env_.events.empty());
  EXPECT_TRUE(r.facts.serviceRunning);
  EXPECT_FALSE(r.facts.logonStart);
  EXPECT_TRUE(r.plan.showIcon);
}

// The fake returns 0 for a name that is not in its map, which stands for a missing setting. The
// values 7 and 4294967295, the largest 32-bit number, show that the check is for nonzero, not for
// 1.
TEST_F(StartUpTest, MissingSettingsAreOffAndAnyOtherNumberIsOn) {
  env_.controllable = true;
  auto r = RunStartUp(env_, clock_, {});
  EXPECT_FALSE(r.facts.startWithConsole);
  EXPECT_FALSE(r.facts.trayOn);
  EXPECT_EQ(env_.events, (std::vector<std::string>{"service-start@300"}));

  // A fresh pair is needed: the first clock has already moved on and the first environment holds
  // an event and three walks.
  FakeClock clock;
  FakeLaunchEnvironment env(clock);
  env.controllable = true;
  env.settings = {{"startwithconsole", 7}, {"trey", 4294967295u}};
  r = RunStartUp(env, clock, {});
  EXPECT_TRUE(r.facts.startWithConsole);
  EXPECT_TRUE(r.facts.trayOn);
}

// controllable keeps its default false and the walks find nothing, so "/avto" is all that
// separates this quiet start from the administrator message.
TEST_F(StartUpTest, AtLogonWithoutRightsNothingIsStarted) {
  env_.settings = {{"startwithconsole", 1}, {"trey", 1}};
  const auto r = RunStartUp(env_, clock_, {"/avto"});
  EXPECT_TRUE(env_.events.empty());
  EXPECT_TRUE(r.plan.showIcon);
  EXPECT_EQ(r.plan.message, LaunchMessage::kNone);
}

// The same missing rights as in the test above, but the upper-case argument does not count as a
// logon start, so the message replaces the icon although trey is 1.
TEST_F(StartUpTest, ADifferentlyWrittenArgumentIsAStartByHand) {
  env_.settings = {{"trey", 1}};
  const auto r = RunStartUp(env_, clock_, {"/AVTO"});
  EXPECT_EQ(r.plan.message, LaunchMessage::kRunAsAdministrator);
  EXPECT_FALSE(r.plan.showIcon);
}

}  // namespace
}  // namespace sn::launcher
