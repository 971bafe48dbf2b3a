// Push delivery to 50 consoles on loopback addresses, one of them dead (refusing, accepting
// without acknowledging, or accepting without reading): events per second and the 99th
// percentile latency at the live consoles, and the latency of a registration (a login's
// list change) while delivery runs, each as a ratio to the same run without the dead one.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/tcp_server.h"
#include "server/pushes/console_list.h"
#include "server/pushes/push_delivery.h"

namespace {

using Steady = std::chrono::steady_clock;
using std::chrono::microseconds;
using std::chrono::milliseconds;

constexpr int kConsoles = 50;
constexpr int kEvents = 200;
constexpr size_t kPushSize = 12;
constexpr int kDeadIndex = 25;

enum class Dead { kNone, kRefuses, kNeverAcknowledges, kNeverReads };

std::string Address(int i) {
  return "127.0.1." + std::to_string(10 + i);
}

// A console that notes when each push arrived.
class Console {
 public:
  Console(const std::string& address, uint16_t port, Dead kind, Steady::time_point* sent)
      : kind_(kind),
        sent_(sent),
        server_(Options(address, port), [this](sn::TcpStream& c) { Serve(c); }) {
    server_.Start();
  }
  ~Console() {
    std::lock_guard lock(mu_);
    stopping_ = true;
    stop_.notify_all();
  }
  uint16_t port() const { return server_.port(); }
  size_t count() {
    std::lock_guard lock(mu_);
    return latencies_.size();
  }
  std::vector<microseconds> latencies() {
    std::lock_guard lock(mu_);
    return latencies_;
  }

 private:
  static sn::TcpServer::Options Options(const std::string& address, uint16_t port) {
    sn::TcpServer::Options o;
    o.address = address;
    o.port = port;
    o.maxPerPeer = 64;
    return o;
  }
  void Serve(sn::TcpStream& c) {
    if (kind_ == Dead::kNeverReads || kind_ == Dead::kNeverAcknowledges) {
      if (kind_ == Dead::kNeverAcknowledges) {
        char push[kPushSize];
        c.ReadExactly(push, sizeof push);
      }
      std::unique_lock lock(mu_);
      stop_.wait(lock, [this] { return stopping_; });
      return;
    }
    char push[kPushSize];
    c.ReadExactly(push, sizeof push);
    const int n = std::atoi(push + 2);
    const auto now = Steady::now();
    {
      std::lock_guard lock(mu_);
      latencies_.push_back(std::chrono::duration_cast<microseconds>(now - sent_[n]));
    }
    c.WriteAll("1", 1);
  }

  const Dead kind_;
  Steady::time_point* sent_;
  std::mutex mu_;
  std::condition_variable stop_;
  bool stopping_ = false;
  std::vector<microseconds> latencies_;
  sn::TcpServer server_;
};

struct Result {
  double eventsPerSecond;
  double p99us;
  double registerUs;
};

Result RunOnce(Dead dead) {
  uint16_t port = 0;  // the system's choice for the first console, then the same for all
  const std::string dir =
      std::filesystem::temp_directory_path() / ("sn-push-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  sn::server::ConsoleList list(dir + "/ondata", nullptr);
  std::vector<Steady::time_point> sent(kEvents);
  std::vector<std::unique_ptr<Console>> consoles;
  for (int i = 0; i < kConsoles; ++i) {
    list.Register(Address(i), "user" + std::to_string(i));
    if (i == kDeadIndex && dead == Dead::kRefuses) {
      consoles.push_back(nullptr);
      continue;
    }
    consoles.push_back(std::make_unique<Console>(
        Address(i), port, i == kDeadIndex ? dead : Dead::kNone, sent.data()));
    port = consoles.back()->port();
  }
  if (dead == Dead::kNone) {
    consoles[kDeadIndex].reset();
    list.Remove(Address(kDeadIndex));
  }

  sn::server::PushDelivery::Options o;
  o.port = port;
  sn::server::PushDelivery pushes(list, nullptr, o);
  const auto start = Steady::now();
  std::atomic<bool> done{false};
  double registerUs = 0;
  std::thread login([&] {
    int n = 0;
    while (!done) {
      const auto t = Steady::now();
      list.Register("127.0.1.200", "login" + std::to_string(n++ % 2));
      registerUs = std::max(
          registerUs, double(std::chrono::duration_cast<microseconds>(Steady::now() - t).count()));
      std::this_thread::sleep_for(milliseconds(5));
    }
  });
  for (int e = 0; e < kEvents; ++e) {
    char bytes[kPushSize] = {'h', 0};
    std::snprintf(bytes + 2, sizeof bytes - 2, "%d", e);
    sent[e] = Steady::now();
    pushes.Push(std::string(bytes, sizeof bytes));
  }
  auto live = [&] {
    for (int i = 0; i < kConsoles; ++i)
      if (i != kDeadIndex && consoles[i]->count() < size_t(kEvents)) return false;
    return true;
  };
  while (!live()) std::this_thread::sleep_for(microseconds(200));
  const double seconds = std::chrono::duration<double>(Steady::now() - start).count();
  done = true;
  login.join();
  std::vector<microseconds> all;
  for (int i = 0; i < kConsoles; ++i)
    if (i != kDeadIndex)
      for (auto l : consoles[i]->latencies()) all.push_back(l);
  std::sort(all.begin(), all.end());
  const double p99 = double(all[all.size() * 99 / 100].count());
  pushes.Stop();
  std::filesystem::remove_all(dir);
  return {kEvents / seconds, p99, registerUs};
}

void BM_PushDelivery(benchmark::State& state) {
  const Dead dead = static_cast<Dead>(state.range(0));
  Result ref{}, run{};
  for (auto _ : state) {
    ref = RunOnce(Dead::kNone);
    run = RunOnce(dead);
  }
  state.counters["events_per_s_ratio"] = run.eventsPerSecond / ref.eventsPerSecond;
  state.counters["p99_latency_ratio"] = run.p99us / ref.p99us;
  state.counters["login_latency_ratio"] = run.registerUs / std::max(1.0, ref.registerUs);
  state.counters["events_per_s"] = run.eventsPerSecond;
}

}  // namespace

BENCHMARK(BM_PushDelivery)
    ->Arg(static_cast<int>(Dead::kRefuses))
    ->Arg(static_cast<int>(Dead::kNeverAcknowledges))
    ->Arg(static_cast<int>(Dead::kNeverReads))
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
