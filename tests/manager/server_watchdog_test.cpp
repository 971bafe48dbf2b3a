#include "manager/server_watchdog.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <vector>

#include "common/protocol/fixed_width_field.h"
#include "common/protocol/server_probe.h"
#include "common/text/date_time_text.h"
#include "platform/tcp_stream.h"
#include "support/loopback.h"
#include "support/temp_dir.h"

namespace sn::manager {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// A stand-in for the data server on 127.0.0.1: accepts probes and answers as told.
class ProbeServer {
 public:
  enum class Behaviour { kHealthy, kWrongSecondAnswer, kEmptySecondAnswer, kSilent, kClosesEarly };

  explicit ProbeServer(Behaviour behaviour) : behaviour_(behaviour) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listener_, 4) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
      throw std::runtime_error("cannot listen on 127.0.0.1");
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~ProbeServer() {
    ::shutdown(listener_, SHUT_RDWR);  // ends the accept
    thread_.join();
    ::close(listener_);
  }

  uint16_t port() const { return port_; }
  // The raw bytes of the last probe's fields: command, name, password.
  std::vector<std::string> request() {
    std::lock_guard lock(mu_);
    return request_;
  }

 private:
  void Serve() {
    for (;;) {
      const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) return;
      TcpStream connection(fd);
      connection.SetReadTimeout(milliseconds(2000));
      try {
        std::vector<std::string> fields{Read(connection, 2), Read(connection, 30)};
        if (behaviour_ == Behaviour::kSilent) {
          held_.push_back(std::move(connection));  // open, never answered
          continue;
        }
        SendField(connection, kWatchdogFirstAnswer, kWatchdogAnswerWidth);
        if (behaviour_ == Behaviour::kClosesEarly) continue;
        fields.push_back(Read(connection, 20));
        {
          std::lock_guard lock(mu_);
          request_ = fields;  // before the answer that lets the probe end
        }
        const char* second = behaviour_ == Behaviour::kHealthy             ? kWatchdogSecondAnswer
                             : behaviour_ == Behaviour::kWrongSecondAnswer ? kWatchdogFirstAnswer
                                                                           : "";
        SendField(connection, second, kWatchdogAnswerWidth);
      } catch (const TcpError&) {
      }
    }
  }
  static std::string Read(TcpStream& connection, size_t n) {
    std::string bytes(n, '\0');
    connection.ReadExactly(bytes.data(), n);
    return bytes;
  }

  Behaviour behaviour_;
  int listener_ = -1;
  uint16_t port_ = 0;
  std::thread thread_;
  std::vector<TcpStream> held_;
  std::mutex mu_;
  std::vector<std::string> request_;
};

class WatchdogTest : public ::testing::Test {
 protected:
  std::string marker() const { return dir_ / "restart"; }
  std::string log() const { return test::ReadWholeFile(dir_ / "SNService.log"); }

  std::unique_ptr<ServerProbe> ProbeOf(uint16_t port) {
    TcpServerProbe::Options o;
    o.port = port;
    o.connectTimeout = milliseconds(1000);
    o.readTimeout = milliseconds(200);  // the silent server's case ends fast
    return std::make_unique<TcpServerProbe>(o);
  }

  test::TempDir dir_;
  FakeClock clock_{FromLocal(LocalDateTime{2024, 3, 5, 10, 15, 29})};
};

TEST_F(WatchdogTest, OnlyTheExpectedSecondAnswerCountsAsHealthy) {
  using B = ProbeServer::Behaviour;
  const struct {
    B behaviour;
    bool answered;
  } cases[] = {{B::kHealthy, true},
               {B::kWrongSecondAnswer, false},
               {B::kEmptySecondAnswer, false},
               {B::kSilent, false},
               {B::kClosesEarly, false}};
  for (const auto& c : cases) {
    test::TempDir dir;
    ProbeServer server(c.behaviour);
    HttpMonTh watchdog(dir.path(), clock_, {}, ProbeOf(server.port()));
    EXPECT_EQ(watchdog.ProbeOnce(), c.answered) << static_cast<int>(c.behaviour);
    EXPECT_EQ(test::FileExists(dir / "restart"), !c.answered);
    EXPECT_EQ(test::FileExists(dir / "SNService.log"), !c.answered);
  }
}

TEST_F(WatchdogTest, TheProbeSendsTheFieldsOfTheWatchdogRequest) {
  ProbeServer server(ProbeServer::Behaviour::kHealthy);
  HttpMonTh watchdog(dir_.path(), clock_, {}, ProbeOf(server.port()));
  ASSERT_TRUE(watchdog.ProbeOnce());
  EXPECT_EQ(server.request(),
            (std::vector<std::string>{std::string("w\0", 2), "kelmorvat" + std::string(21, '\0'),
                                      "pobnilcuvaz" + std::string(9, '\0')}));
  // Nine digits each, and the second begins with the character the watchdog checks.
  EXPECT_EQ(std::string(kWatchdogFirstAnswer).find_first_not_of("0123456789"), std::string::npos);
  EXPECT_EQ(std::string(kWatchdogFirstAnswer).size(), 9u);
  EXPECT_EQ(std::string(kWatchdogSecondAnswer).size(), 9u);
  EXPECT_NE(kWatchdogFirstAnswer[0], kWatchdogAnswerMark);
}

TEST_F(WatchdogTest, NoServerMeansMarkerAndLogLineASecondLater) {
  test::WriteWholeFile(marker(), "left over");
  HttpMonTh watchdog(dir_.path(), clock_, {}, ProbeOf(test::UnusedLoopbackPort()));
  EXPECT_FALSE(watchdog.ProbeOnce());
  EXPECT_EQ(test::ReadWholeFile(marker()), "");  // created or emptied
  EXPECT_EQ(log(), "05.03.2024 10:15:30 Перезапуск SNHttp.exe\n");
  EXPECT_FALSE(watchdog.ProbeOnce());  // no memory: every failure marks and logs again
  EXPECT_EQ(log(),
            "05.03.2024 10:15:30 Перезапуск SNHttp.exe\n"
            "05.03.2024 10:15:31 Перезапуск SNHttp.exe\n");
}

TEST_F(WatchdogTest, TheMarkerIsNeverWrittenThroughASymlink) {
  const std::string outside = dir_ / "outside";
  test::WriteWholeFile(outside, "keep me");
  std::filesystem::create_symlink(outside, marker());
  HttpMonTh watchdog(dir_.path(), clock_, {}, ProbeOf(test::UnusedLoopbackPort()));
  EXPECT_FALSE(watchdog.ProbeOnce());
  EXPECT_EQ(test::ReadWholeFile(outside), "keep me");
  EXPECT_NE(log(), "");  // the line is written all the same
}

// Answers from a script, noting when it was asked; stops the run after the last answer.
class ScriptedProbe : public ServerProbe {
 public:
  ScriptedProbe(Clock& clock, std::vector<bool> answers, std::stop_source& stop)
      : clock_(clock), answers_(std::move(answers)), stop_(stop) {}
  bool Answered() override {
    asked.push_back(clock_.Monotonic());
    const bool answer = answers_[asked.size() - 1];
    if (asked.size() == answers_.size()) stop_.request_stop();
    return answer;
  }
  std::vector<std::chrono::steady_clock::time_point> asked;

 private:
  Clock& clock_;
  std::vector<bool> answers_;
  std::stop_source& stop_;
};

TEST_F(WatchdogTest, ProbesComeAfterAHundredSecondsThenEveryTwenty) {
  std::stop_source stop;
  auto owned = std::make_unique<ScriptedProbe>(clock_, std::vector<bool>{true, false, true}, stop);
  ScriptedProbe& probe = *owned;
  const auto start = clock_.Monotonic();
  const auto wallStart = clock_.Now();
  HttpMonTh watchdog(dir_.path(), clock_, {}, std::move(owned));
  watchdog.Run(stop.get_token());
  ASSERT_EQ(probe.asked.size(), 3u);
  EXPECT_EQ(probe.asked[0] - start, seconds(100));
  EXPECT_EQ(probe.asked[1] - start, seconds(120));
  EXPECT_EQ(probe.asked[2] - start, seconds(141));  // a failure adds its second before the log
  EXPECT_EQ(log(), LogStamp(wallStart + seconds(121)) + " Перезапуск SNHttp.exe\n");
}

TEST_F(WatchdogTest, StopEndsTheThreadFromItsWait) {
  HttpMonTh watchdog(dir_.path(), SystemClock(), {}, ProbeOf(test::UnusedLoopbackPort()));
  watchdog.Start();
  watchdog.Stop();  // the destructor joins: the first wait of 100 s must not hold it
  EXPECT_FALSE(test::FileExists(marker()));
}

class PortVariable {
 public:
  explicit PortVariable(const char* value) {
    if (value) {
      setenv(kDataServerPortVariable, value, 1);
    } else {
      unsetenv(kDataServerPortVariable);
    }
  }
  ~PortVariable() { unsetenv(kDataServerPortVariable); }
};

TEST(DataServerPort, TheEnvironmentMayNameAnotherPort) {
  const struct {
    const char* value;
    uint16_t port;
  } cases[] = {{nullptr, 5517}, {"6001", 6001}, {"65535", 65535}, {"0", 5517},
               {"65536", 5517}, {"", 5517},     {"12a", 5517},    {"-1", 5517}};
  for (const auto& c : cases) {
    PortVariable variable(c.value);
    EXPECT_EQ(DataServerPort(), c.port) << (c.value ? c.value : "unset");
  }
}

TEST_F(WatchdogTest, TheDefaultProbeGoesToThePortTheEnvironmentNames) {
  ProbeServer server(ProbeServer::Behaviour::kHealthy);
  PortVariable variable(std::to_string(server.port()).c_str());
  HttpMonTh watchdog(dir_.path(), clock_);
  EXPECT_TRUE(watchdog.ProbeOnce());
  EXPECT_FALSE(test::FileExists(marker()));
}

}  // namespace
}  // namespace sn::manager
