// Requests whose count is as large as the message cap lets through, against a data server in
// this process: the growth of the process's peak memory for one "n" of 4 473 924 keys from a
// console without the delete right, and for the administrator's "n" of 1 000 000 calls; and
// the longest login of another console during that deletion as a ratio to a login on the idle
// server (the deletion must not hold the data lock for long).
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "bench/bench_server.h"
#include "common/protocol/call_requests.h"
#include "common/protocol/login_messages.h"
#include "common/protocol/message_codec.h"
#include "common/recording/calls_schema.h"
#include "common/settings/settings_file.h"
#include "platform/database.h"
#include "server/server_app.h"

namespace {

using Steady = std::chrono::steady_clock;
namespace fs = std::filesystem;

// Peak resident memory of this process in kB, and its reset to the present size.
long PeakKb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}
void ResetPeak() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

sn::TcpStream ConnectFrom(const std::string& local, uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sn::TcpStream stream(fd);
  sockaddr_in from{};
  from.sin_family = AF_INET;
  ::inet_pton(AF_INET, local.c_str(), &from.sin_addr);
  ::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0)
    throw std::runtime_error("cannot connect");
  stream.SetReadTimeout(std::chrono::seconds(120));
  stream.SetWriteTimeout(std::chrono::seconds(120));
  return stream;
}

// Reads until the server closes.
void Drain(sn::TcpStream& s) {
  char buffer[4096];
  try {
    for (;;) s.ReadExactly(buffer, sizeof buffer);
  } catch (const sn::TcpError&) {
  }
}

double LoginSeconds(uint16_t port, const std::string& from) {
  const auto start = Steady::now();
  sn::TcpStream s = ConnectFrom(from, port);
  sn::Send(s, sn::LoginRequest{"olga", "x"});
  Drain(s);
  return std::chrono::duration<double>(Steady::now() - start).count();
}

// "n" of `count` keys naming calls of no row, written in slices as a console would.
void Deletion(uint16_t port, const std::string& from, size_t count) {
  sn::TcpStream s = ConnectFrom(from, port);
  sn::FieldWriter head;
  head.Command('n');
  head.Number(static_cast<int64_t>(count), 10);
  const std::string h = head.Take();
  s.WriteAll(h.data(), h.size());
  std::string slice;
  constexpr size_t kSlice = 16384;
  for (size_t i = 0; i < kSlice; ++i) {
    char dateTime[20];
    std::snprintf(dateTime, sizeof dateTime, "15.01.2026 %02zu %02zu %02zu", i / 3600 % 24,
                  i / 60 % 60, i % 60);
    slice += sn::Encode(sn::RecordKey{"L1", dateTime});
  }
  for (size_t left = count; left > 0;) {
    const size_t n = std::min(left, kSlice);
    s.WriteAll(slice.data(), n * sn::kRecordKeySize);
    left -= n;
  }
  Drain(s);
}

struct Server {
  Server() {
    fs::create_directories(root + "SNManager/TempData");
    fs::create_directories(root + "SNHttpServer");
    sn::SettingsData data;
    auto user = [](const char* name) {
      sn::UserData u;
      u.name = name;
      u.password = "x";
      u.active = true;
      return u;
    };
    data.users = {user("admin"), user("olga")};
    data.general.useDb = true;
    data.general.dbFolder = root + "SNManager";
    data.general.recFolder = root + "SNManager";
    std::ofstream(root + "SNManager/data", std::ios::binary) << sn::SerializeSettings(data);
    sn::Database db = sn::Database::Create(root + "SNManager/Records.mdb");
    sn::CreateCallsTable(db);
    sn::server::ServerApp::Options o = sn::bench::BenchServerOptions(root);
    o.registryFile = root + "registry.conf";
    o.autostartFolder = root + "autostart";
    app = std::make_unique<sn::server::ServerApp>(o);
    if (app->Start() != sn::server::ServerApp::StartResult::kStarted)
      throw std::runtime_error("the data server did not start");
  }
  ~Server() {
    app->Stop();
    app.reset();
    fs::remove_all(root);
  }
  std::string root =
      fs::temp_directory_path().string() + "/sn-bench-" + std::to_string(::getpid()) + "/";
  std::unique_ptr<sn::server::ServerApp> app;
};

void BM_HugeDeletions(benchmark::State& state) {
  Server server;
  const uint16_t port = server.app->port();
  LoginSeconds(port, "127.0.0.3");  // olga: no delete right
  {
    sn::TcpStream s = ConnectFrom("127.0.0.2", port);
    sn::Send(s, sn::LoginRequest{"admin", "x"});
    Drain(s);
  }
  for (auto _ : state) {
    ResetPeak();
    long before = PeakKb();
    Deletion(port, "127.0.0.3", sn::kMaxMessageBytes / sn::kRecordKeySize);
    state.counters["refused_peak_growth_MB"] = static_cast<double>(PeakKb() - before) / 1024;

    double idle = 1e9;
    for (int i = 0; i < 5; ++i) idle = std::min(idle, LoginSeconds(port, "127.0.0.4"));
    ResetPeak();
    before = PeakKb();
    std::atomic<bool> done{false};
    std::thread admin([&] {
      Deletion(port, "127.0.0.2", 1000000);
      done = true;
    });
    double longest = 0;
    int logins = 0;
    while (!done) {
      longest = std::max(longest, LoginSeconds(port, "127.0.0.4"));
      ++logins;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    admin.join();
    state.counters["deletion_peak_growth_MB"] = static_cast<double>(PeakKb() - before) / 1024;
    state.counters["logins_during_deletion"] = logins;
    state.counters["longest_login_vs_idle"] = longest / idle;
  }
}
BENCHMARK(BM_HugeDeletions)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
