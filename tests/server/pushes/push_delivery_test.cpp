#include "server/pushes/push_delivery.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "common/protocol/fixed_width_field.h"
#include "fake_console.h"
#include "server_rig.h"
#include "support/loopback.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace sn::server {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using test::FakeConsole;

constexpr size_t kPushSize = 12;
constexpr int kEvents = 40;

std::string Event(int n) {
  std::string bytes = test::Command('h') + std::string(10, '\0');
  TextToFieldBytes(std::to_string(n), std::span<char>(bytes).subspan(2));
  return bytes;
}

std::vector<std::string> AllEvents() {
  std::vector<std::string> all;
  for (int i = 0; i < kEvents; ++i) all.push_back(Event(i));
  return all;
}

struct Timing {
  milliseconds elapsed;
  std::vector<std::string> at2, at4;
};

// .2 and .4 acknowledge; .3 is registered too when `dead` is given, and is dead that way
// (nullopt kind with dead set: it refuses, nothing listens there).
Timing Deliver(bool withDead, std::optional<FakeConsole::Kind> dead) {
  test::ServerRig rig;
  EXPECT_EQ(rig.Start(), ServerApp::StartResult::kStarted);
  ServerState& state = rig.state();
  FakeConsole c2("127.0.0.2", rig.consolePort, kPushSize, FakeConsole::Kind::kAcknowledges);
  FakeConsole c4("127.0.0.4", rig.consolePort, kPushSize, FakeConsole::Kind::kAcknowledges);
  std::unique_ptr<FakeConsole> c3;
  if (withDead && dead)
    c3 = std::make_unique<FakeConsole>("127.0.0.3", rig.consolePort, kPushSize, *dead);
  state.consoles.list.Register("127.0.0.2", "ivan");
  if (withDead) state.consoles.list.Register("127.0.0.3", "olga");
  state.consoles.list.Register("127.0.0.4", "admin");

  const auto start = Clock::now();
  for (int i = 0; i < kEvents; ++i) state.consoles.pushes.Push(Event(i));
  EXPECT_TRUE(test::WaitUntil([&] { return c2.Count() == kEvents && c4.Count() == kEvents; },
                              milliseconds(10000)));
  Timing run{std::chrono::duration_cast<milliseconds>(Clock::now() - start), c2.Received(),
             c4.Received()};
  rig.app().Stop();
  return run;
}

// The quickest of a few runs, so that a busy machine's pauses do not count as delay.
Timing Quickest(bool withDead, std::optional<FakeConsole::Kind> dead) {
  Timing best = Deliver(withDead, dead);
  for (int i = 0; i < 2; ++i) {
    Timing t = Deliver(withDead, dead);
    if (t.elapsed < best.elapsed) best = std::move(t);
  }
  return best;
}

TEST(PushDeliveryTest, DeadConsoleDelaysOnlyItself) {
  const Timing reference = Quickest(false, std::nullopt);
  EXPECT_EQ(reference.at2, AllEvents());
  struct Case {
    const char* what;
    std::optional<FakeConsole::Kind> kind;
  };
  for (const Case& c : {Case{"refuses", std::nullopt},
                        Case{"never acknowledges", FakeConsole::Kind::kNeverAcknowledges},
                        Case{"never reads", FakeConsole::Kind::kNeverReads}}) {
    const Timing run = Quickest(true, c.kind);
    EXPECT_EQ(run.at2, AllEvents()) << c.what << ": every push, in order";
    EXPECT_EQ(run.at4, AllEvents()) << c.what;
    EXPECT_LT(run.elapsed, reference.elapsed + milliseconds(100)) << c.what;
  }
}

TEST(PushDeliveryTest, FilterChoosesTheReceiversByUser) {
  test::ServerRig rig;
  ASSERT_EQ(rig.Start(), ServerApp::StartResult::kStarted);
  FakeConsole c2("127.0.0.2", rig.consolePort, kPushSize, FakeConsole::Kind::kAcknowledges);
  FakeConsole c4("127.0.0.4", rig.consolePort, kPushSize, FakeConsole::Kind::kAcknowledges);
  rig.state().consoles.list.Register("127.0.0.2", "ivan");
  rig.state().consoles.list.Register("127.0.0.4", "admin");
  rig.state().consoles.pushes.Push(Event(1),
                                   [](const std::string& user) { return user == "admin"; });
  rig.state().consoles.pushes.Push(Event(2));
  ASSERT_TRUE(
      test::WaitUntil([&] { return rig.state().consoles.pushes.Idle(); }, milliseconds(5000)));
  EXPECT_EQ(c2.Received(), std::vector<std::string>{Event(2)});
  EXPECT_EQ(c4.Received(), (std::vector<std::string>{Event(1), Event(2)}));
}

TEST(PushDeliveryTest, FullQueueDropsTheOldestWithOneLogLine) {
  test::TempDir dir;
  const TextLog log(dir / "log", 1);
  ConsoleList consoles(dir / "ondata", &log);
  consoles.Register("127.0.0.3", "olga");
  const uint16_t port = test::UnusedPortOn({"127.0.0.3"});
  FakeConsole stalled("127.0.0.3", port, kPushSize, FakeConsole::Kind::kNeverAcknowledges);
  PushDelivery::Options o;
  o.port = port;
  o.queueLimit = 4;
  o.ackTimeout = milliseconds(300);
  PushDelivery pushes(consoles, &log, o);
  for (int i = 0; i < 20; ++i) pushes.Push(Event(i));
  pushes.Stop();
  const std::string text = test::ReadWholeFile(dir / "log");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
}

TEST(PushDeliveryTest, EmptyListOpensNoConnection) {
  test::TempDir dir;
  ConsoleList consoles(dir / "ondata", nullptr);
  const uint16_t port = test::UnusedPortOn({"127.0.0.2"});
  FakeConsole c2("127.0.0.2", port, kPushSize, FakeConsole::Kind::kAcknowledges);
  PushDelivery::Options o;
  o.port = port;
  PushDelivery pushes(consoles, nullptr, o);
  pushes.Push(Event(1));
  EXPECT_TRUE(test::WaitUntil([&] { return pushes.Idle(); }, milliseconds(1000)));
  EXPECT_EQ(c2.Count(), 0u);
}

}  // namespace
}  // namespace sn::server
