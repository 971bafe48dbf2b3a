#include "server/requests/dispatcher.h"

#include <gtest/gtest.h>

#include <mutex>
#include <sstream>
#include <vector>

#include "common/protocol/fixed_width_field.h"
#include "common/protocol/server_probe.h"
#include "platform/tcp_server.h"
#include "server/requests/basic_requests.h"
#include "server/requests/request_failure.h"
#include "server_rig.h"
#include "support/loopback.h"
#include "support/temp_dir.h"

namespace sn::server {
namespace {

using test::Command;

std::string Field(const std::string& text, size_t width) {
  std::string f(width, '\0');
  TextToFieldBytes(text, f);
  return f;
}

// A dispatcher with "w", "s", "j" and two test requests: "b" (settings right; reads one
// field, then acts) and "d" (any active user; answers "D").
class DispatcherTest : public ::testing::Test {
 protected:
  DispatcherTest()
      : state_({rig_.root(), rig_.managerDir(), rig_.root() + "SNHttpServer"},
               TextLog(rig_.managerDir() + "/SNService.log", 1), PasswordHashLimits::Minimum(),
               PushDelivery::Options{}),
        dispatcher_(state_, state_.data, state_.consoles),
        listener_(Listen(), [this](TcpStream& c) { dispatcher_.Serve(c); }) {
    state_.data.settings = test::ServerRig::Users();
    AddBasicRequests(dispatcher_, state_.consoles, state_.live);
    dispatcher_.Add('b', [this](RequestContext& r) -> RequestAction {
      std::string text = ReceiveField(r.connection, 10);
      Note("read b " + text);
      return [this, text](RequestContext&) { Note("did b " + text); };
    });
    dispatcher_.AddHandler('d', [this](RequestContext& r) {
      Note("did d");
      SendField(r.connection, "D", 1);
    });
    listener_.Start();
    state_.consoles.list.Register("127.0.0.3", "petr");
    state_.consoles.list.Register("127.0.0.4", "olga");
    state_.consoles.list.Register("127.0.0.5", "ivan");
    state_.consoles.list.Register("127.0.0.6", "admin");
    state_.consoles.list.Register("127.0.0.7", "gone");  // no such user
  }

  static TcpServer::Options Listen() {
    TcpServer::Options o;
    o.address = "127.0.0.1";
    o.readTimeout = std::chrono::milliseconds(1000);
    return o;
  }

  void Note(const std::string& what) {
    std::lock_guard lock(mu_);
    notes_.push_back(what);
  }
  std::vector<std::string> TakeNotes() {
    std::lock_guard lock(mu_);
    return std::exchange(notes_, {});
  }

  std::string Request(const std::string& from, const std::string& bytes) {
    return test::Exchange(from, listener_.port(), bytes);
  }

  test::ServerRig rig_;
  ServerState state_;
  Dispatcher dispatcher_;
  TcpServer listener_;
  std::mutex mu_;
  std::vector<std::string> notes_;
};

TEST_F(DispatcherTest, AdmissionAndRights) {
  struct Case {
    const char* from;
    std::string bytes;
    std::string answer;
    std::vector<std::string> notes;
  };
  const std::string b = Command('b') + Field("x", 10);
  const Case cases[] = {
      {"127.0.0.2", b, "", {}},  // never logged in: nothing is read
      {"127.0.0.2", Command('d'), "", {}},
      {"127.0.0.3", Command('d'), "", {}},   // deactivated user
      {"127.0.0.3", Command('s'), "1", {}},  // ... still has its "s" served
      {"127.0.0.7", Command('d'), "", {}},   // user deleted since the login
      {"127.0.0.4", b, "", {"read b x"}},    // no settings right: read, not done
      {"127.0.0.4", Command('d'), "D", {"did d"}},
      {"127.0.0.5", b, "", {"read b x", "did b x"}},
      {"127.0.0.6", b, "", {"read b x", "did b x"}},  // the administrator holds every right
      {"127.0.0.2", Command('s'), "1", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Request(c.from, c.bytes), c.answer) << c.from << " " << c.bytes[0];
    EXPECT_EQ(TakeNotes(), c.notes) << c.from << " " << c.bytes[0];
  }
}

TEST_F(DispatcherTest, MalformedAndUnknownCommandsAreClosedWithoutAnswer) {
  for (const std::string& bytes :
       {std::string(2, '\0'), std::string("A\0", 2), std::string("B\0", 2), std::string("x\0", 2),
        std::string("y\0", 2), std::string("a\0", 2) /* no login handler yet */, std::string("d"),
        std::string("")}) {
    EXPECT_EQ(Request("127.0.0.6", bytes), "") << bytes;
  }
  EXPECT_TRUE(TakeNotes().empty());
  EXPECT_EQ(Request("127.0.0.6", Command('d')), "D") << "the server stays up";
}

TEST_F(DispatcherTest, WatchdogIsAnsweredWithoutLoginWhateverItSends) {
  const std::string answers = Field(kWatchdogFirstAnswer, kWatchdogAnswerWidth) +
                              Field(kWatchdogSecondAnswer, kWatchdogAnswerWidth);
  EXPECT_EQ(Request("127.0.0.2", Command('w') + Field(kProbeName, 30) + Field(kProbePassword, 20)),
            answers);
  EXPECT_EQ(Request("127.0.0.9", Command('w') + std::string(50, '\xff')), answers);
}

TEST_F(DispatcherTest, StopListenEndsOnlyTheSendersStream) {
  int stopped2 = 0, stopped5 = 0;
  state_.live.listeners.Add({"127.0.0.2", [&] { ++stopped2; }});
  state_.live.listeners.Add({"127.0.0.5", [&] { ++stopped5; }});
  EXPECT_EQ(Request("127.0.0.5", Command('s')), "1");
  EXPECT_EQ(stopped5, 1);
  EXPECT_EQ(stopped2, 0);
  // No record left for .5 (nothing to remove); .2 keeps its own (a second one is refused).
  EXPECT_FALSE(state_.live.listeners.StopAndRemove("127.0.0.5"));
  EXPECT_FALSE(state_.live.listeners.Add({"127.0.0.2", {}}));
}

std::vector<std::string> LogLines(const std::string& path) {
  std::vector<std::string> lines;
  if (!test::FileExists(path)) return lines;
  std::istringstream in(test::ReadWholeFile(path));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST_F(DispatcherTest, EachRefusedOrFailedRequestLeavesOneLineWithLetterSenderAndReason) {
  dispatcher_.AddHandler('e', [](RequestContext&) { throw RequestFailure("нет такого"); });
  const struct {
    const char* from;
    std::string bytes;
    std::string line;  // "" for a request that succeeds
  } cases[] = {
      {"127.0.0.2", Command('d'), "'d' от 127.0.0.2 не выполнен: адрес не зарегистрирован"},
      {"127.0.0.4", Command('b') + Field("x", 10), "'b' от 127.0.0.4 не выполнен: нет права"},
      {"127.0.0.6", Command('e'), "'e' от 127.0.0.6 не выполнен: нет такого"},
      {"127.0.0.6", std::string("B\0", 2), "'B' от 127.0.0.6 не выполнен: неизвестный запрос"},
      {"127.0.0.4", Command('d'), ""},
      {"127.0.0.6", "", ""},  // no letter, no request
  };
  const std::string log = rig_.managerDir() + "/SNService.log";
  for (const auto& c : cases) {
    const size_t before = LogLines(log).size();
    Request(c.from, c.bytes);
    const std::vector<std::string> lines = LogLines(log);
    ASSERT_EQ(lines.size(), before + (c.line.empty() ? 0 : 1)) << c.from << " " << c.line;
    if (!c.line.empty()) {
      EXPECT_NE(lines.back().find(c.line), std::string::npos) << lines.back();
    }
  }
}

TEST_F(DispatcherTest, ALineBreakInASendersFieldCannotForgeALogLine) {
  // A reason quotes what the sender wrote, as the real handlers do with names and serials.
  dispatcher_.Add('e', [](RequestContext& r) -> RequestAction {
    throw RequestFailure("нет пользователя \"" + ReceiveField(r.connection, 60) + "\"");
  });
  const std::string log = rig_.managerDir() + "/SNService.log";
  const size_t before = LogLines(log).size();
  Request("127.0.0.6", Command('e') + Field("x\r\n01.01.2027 00:00:00 SNHttp остановлен\x7f", 60));
  const std::vector<std::string> lines = LogLines(log);
  ASSERT_EQ(lines.size(), before + 1);
  EXPECT_NE(lines.back().find("нет пользователя \"x  01.01.2027 00:00:00 SNHttp остановлен \""),
            std::string::npos)
      << lines.back();
}

TEST(RequestFailureLogTest, AFloodFromOneSenderIsCutPerEpisodeAndCountedAfterwards) {
  test::TempDir dir;
  const std::string path = dir.path() + "/x.log";
  const TextLog log(path, 1);
  RequestFailureLog failures(log);
  const auto start = std::chrono::steady_clock::time_point{};
  for (int n = 0; n < 25; ++n)
    failures.Write(start + std::chrono::seconds(n), 'q', "10.0.0.1", "шум " + std::to_string(n));
  failures.Write(start, 'q', "10.0.0.2", "один");
  std::vector<std::string> lines = LogLines(path);
  ASSERT_EQ(lines.size(), RequestFailureLog::kLinesPerEpisode + 1);
  EXPECT_NE(lines[9].find("шум 9 (дальнейшие отказы не записываются"), std::string::npos);
  EXPECT_NE(lines[10].find("10.0.0.2 не выполнен: один"), std::string::npos);

  failures.Write(start + std::chrono::seconds(24) + RequestFailureLog::kQuiet, 'q', "10.0.0.1",
                 "снова");
  lines = LogLines(path);
  ASSERT_EQ(lines.size(), RequestFailureLog::kLinesPerEpisode + 3);
  EXPECT_NE(lines[11].find("Запросы от 10.0.0.1: не записано отказов: 15"), std::string::npos);
  EXPECT_NE(lines[12].find("'q' от 10.0.0.1 не выполнен: снова"), std::string::npos);
}

TEST(DispatcherTableTest, OnlyTheRequestLettersTakeOneHandlerEach) {
  test::ServerRig rig;
  ServerState state({rig.root(), rig.managerDir(), ""}, TextLog(rig.managerDir() + "/x.log", 1),
                    PasswordHashLimits::Minimum(), PushDelivery::Options{});
  Dispatcher d(state, state.data, state.consoles);
  EXPECT_THROW(d.Add('t', [](RequestContext&) { return RequestAction{}; }), std::invalid_argument);
  EXPECT_THROW(d.AddHandler('A', [](RequestContext&) {}), std::invalid_argument);
  d.AddHandler('z', [](RequestContext&) {});
  EXPECT_THROW(d.AddHandler('z', [](RequestContext&) {}), std::invalid_argument);
}

}  // namespace
}  // namespace sn::server
