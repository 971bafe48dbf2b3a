// An idle flood on the data server: 79 loopback addresses keep 8 silent connections each open
// (a closed one is opened again at once) for SN_BENCH_FLOOD_SECONDS (30 by default), while a
// login and a watchdog probe "w" go out every 1.5 s. Reports the share of them answered within
// 3 s (target at least 0.95) and, sampled during the flood, the most threads and the most
// resident memory of the process (the server's plus the bench's own few threads), and how many
// silent connections were opened in all (each is closed by the server once its letter is late).
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>
#include <vector>

#include "bench/bench_server.h"
#include "common/protocol/login_messages.h"
#include "common/protocol/message_codec.h"
#include "common/settings/password_hash.h"
#include "common/settings/settings_file.h"
#include "manager/server_watchdog.h"
#include "platform/tcp_stream.h"
#include "server/server_app.h"

namespace {

using Steady = std::chrono::steady_clock;
namespace fs = std::filesystem;
constexpr int kAddresses = 79;
constexpr int kPerAddress = 8;
constexpr auto kEvery = std::chrono::milliseconds(1500);
constexpr auto kWithin = std::chrono::milliseconds(3000);

// A non-blocking connection from 127.0.0.<host> to the server; -1 when none could be made.
int SilentConnection(int host, uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in from{};
  from.sin_family = AF_INET;
  from.sin_addr.s_addr = htonl(0x7f000000u | static_cast<uint32_t>(host));
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
      (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0 && errno != EINPROGRESS)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Keeps every silent connection open until `stop`: one the server closes is opened again.
void Flood(uint16_t port, const std::atomic<bool>& stop, std::atomic<long>& opened) {
  std::vector<pollfd> fds;
  std::vector<int> hosts;
  for (int a = 0; a < kAddresses; ++a)
    for (int i = 0; i < kPerAddress; ++i) {
      fds.push_back({SilentConnection(2 + a, port), POLLIN, 0});
      ++opened;
      hosts.push_back(2 + a);
    }
  while (!stop) {
    if (::poll(fds.data(), fds.size(), 50) <= 0) continue;
    for (size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].fd >= 0 && fds[i].revents == 0) continue;
      char b[64];
      if (fds[i].fd >= 0 && ::recv(fds[i].fd, b, sizeof b, MSG_DONTWAIT) > 0) continue;
      if (fds[i].fd >= 0) ::close(fds[i].fd);
      fds[i].fd = SilentConnection(hosts[i], port);
      if (fds[i].fd >= 0) ++opened;
    }
  }
  for (const pollfd& p : fds)
    if (p.fd >= 0) ::close(p.fd);
}

long StatusField(const char* name) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string key = std::string(name) + ":";
  while (std::getline(status, line))
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + key.size());
  return 0;
}

bool LoginAnswered(uint16_t port) {
  try {
    sn::TcpStream s = sn::TcpStream::Connect("127.0.0.1", port, kWithin);
    s.SetReadTimeout(kWithin);
    const std::string bytes = sn::EncodeMessage(sn::LoginRequest{"admin", "x"});
    s.WriteAll(bytes.data(), bytes.size());
    char first = 0;
    s.ReadExactly(&first, 1);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void BM_IdleFlood(benchmark::State& state) {
  const char* env = std::getenv("SN_BENCH_FLOOD_SECONDS");
  const int seconds = env != nullptr && std::atoi(env) > 0 ? std::atoi(env) : 30;
  const std::string root =
      (fs::temp_directory_path() / ("sn-idle-flood-" + std::to_string(::getpid()))).string();
  fs::create_directories(root + "/install/SNManager");
  fs::create_directories(root + "/install/SNHttpServer");
  sn::SettingsData settings;
  sn::UserData admin;
  admin.name = "admin";
  admin.password = sn::HashPassword("x", sn::PasswordHashLimits::Minimum());
  admin.active = true;
  settings.users.push_back(admin);
  std::ofstream(root + "/install/SNManager/data", std::ios::binary)
      << sn::SerializeSettings(settings);
  sn::server::ServerApp server(sn::bench::BenchServerOptions(root + "/install/"));
  if (server.Start() != sn::server::ServerApp::StartResult::kStarted) {
    state.SkipWithError("the data server did not start");
    return;
  }
  const uint16_t port = server.port();

  int asked = 0;
  int answered = 0;
  long threads = 0;
  long rssKb = 0;
  std::atomic<long> opened{0};
  for (auto _ : state) {
    std::atomic<bool> stop{false};
    std::thread flood([&] { Flood(port, stop, opened); });
    std::thread sampler([&] {
      while (!stop) {
        threads = std::max(threads, StatusField("Threads"));
        rssKb = std::max(rssKb, StatusField("VmRSS"));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    });
    std::this_thread::sleep_for(std::chrono::seconds(1));  // the flood in place
    std::vector<std::future<bool>> tries;
    const auto end = Steady::now() + std::chrono::seconds(seconds);
    for (auto next = Steady::now(); next < end; next += kEvery) {
      std::this_thread::sleep_until(next);
      const auto timed = [](auto f) {
        const auto start = Steady::now();
        return f() && Steady::now() - start <= kWithin;
      };
      tries.push_back(std::async(
          std::launch::async, [&, timed] { return timed([&] { return LoginAnswered(port); }); }));
      tries.push_back(std::async(std::launch::async, [&, timed] {
        return timed([&] {
          sn::manager::TcpServerProbe::Options p;
          p.port = port;
          return sn::manager::TcpServerProbe(p).Answered();
        });
      }));
    }
    for (auto& t : tries) {
      ++asked;
      if (t.get()) ++answered;
    }
    stop = true;
    flood.join();
    sampler.join();
  }
  state.counters["answered_within_3s"] = asked ? double(answered) / asked : 0;
  state.counters["asked"] = asked;
  state.counters["silent_opened"] = double(opened.load());
  state.counters["max_threads"] = double(threads);
  state.counters["max_rss_MiB"] = double(rssKb) / 1024;
  server.Stop();
  fs::remove_all(root);
}
BENCHMARK(BM_IdleFlood)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
