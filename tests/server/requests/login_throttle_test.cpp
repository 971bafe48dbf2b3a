/*
 * Checks how LoginThrottle counts failures for each address, passing the time in as an argument so
 * that nothing really waits. Each attempt asks DelayFor first and reports Failed afterwards, as
 * the delay depends on the failures already recorded.
 */
#include "server/requests/login_throttle.h"

#include <gtest/gtest.h>

namespace sn::server {
namespace {

using std::chrono::seconds;
using Millis = LoginThrottle::Millis;

TEST(LoginThrottleTest, FiveFailuresInAMinuteThenTheWaitDoublesUpToThirtySeconds) {
  LoginThrottle t;
  const LoginThrottle::TimePoint start{};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(t.DelayFor("10.0.0.1", start + seconds(i)), Millis{0}) << i;
    EXPECT_EQ(t.Failed("10.0.0.1", start + seconds(i)), i == 0) << "logged once: " << i;
  }
  // The wait doubles from 1000 up to 16000; the next step would be 32000 and is held at 30000.
  const long expected[] = {1000, 2000, 4000, 8000, 16000, 30000, 30000};
  for (long ms : expected) {
    EXPECT_EQ(t.DelayFor("10.0.0.1", start + seconds(5)), Millis{ms});
    EXPECT_FALSE(t.Failed("10.0.0.1", start + seconds(5)));
  }
  EXPECT_EQ(t.DelayFor("10.0.0.2", start + seconds(5)), Millis{0});  // another address

  // A minute without failures ends the episode: free tries again, and a new log line.
  const auto later = start + seconds(5) + LoginThrottle::kWindow;
  EXPECT_EQ(t.DelayFor("10.0.0.1", later), Millis{0});
  EXPECT_TRUE(t.Failed("10.0.0.1", later));
}

TEST(LoginThrottleTest, FailuresSpreadOverMoreThanAMinuteCostNothing) {
  LoginThrottle t;
  const LoginThrottle::TimePoint start{};
  for (int i = 0; i < 10; ++i) {
    // At 65 seconds the failure at 0 has left the window and only those at 13, 26, 39 and 52
    // count, one short of five.
    EXPECT_EQ(t.DelayFor("10.0.0.1", start + seconds(13 * i)), Millis{0}) << i;
    t.Failed("10.0.0.1", start + seconds(13 * i));
  }
}

}  // namespace
}  // namespace sn::server
