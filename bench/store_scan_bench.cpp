// The call query's store scan over 1000 day folders of 300 recordings: one day, 30 days and
// the whole store, each as a ratio to a minimal open/pread/close loop over the same files in
// the same run ("vs_open_pread_close", the cost of the walk, names, header, trailer and
// records over the bare file reads). While the whole store is scanned, a thread takes
// "mutexconv" every 10 ms as the manager does: reported are the longest single hold of the
// lock by the scan and the worst wait of that thread, in milliseconds, as a ratio to the
// reference loop over one day folder, and the wait as a ratio to the hold.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/recording/recording_trailer.h"
#include "common/system/named_locks.h"
#include "server/calls/store_scan.h"

namespace {

namespace fs = std::filesystem;
using Steady = std::chrono::steady_clock;

constexpr int kDays = 1000;
constexpr int kFilesPerDay = 300;

std::string U32(uint32_t v) {
  std::string b(4, '\0');
  for (int i = 0; i < 4; ++i) b[i] = static_cast<char>(v >> (8 * i));
  return b;
}

// A stored recording: a 44-byte header (byte rate 8000 at 28), a little audio, the trailer.
std::string Recording(int i) {
  std::string r = "RIFF" + U32(0) + "WAVE" + "fmt " + U32(16) + std::string(8, '\x01') + U32(8000) +
                  std::string(4, '\x01') + "data" + U32(0);
  r += std::string(56, '\x55');
  return r + sn::RecordingTrailer(sn::BuildTagText("8916" + std::to_string(1000000 + i),
                                                   std::to_string(100 + i % 50), "4951112233"));
}

// Day folders named by real dates, oldest first: the 1st to the 28th of every month.
std::string DayName(int d) {
  char name[16];
  std::snprintf(name, sizeof name, "%04d%02d%02d", 2020 + d / 336, d / 28 % 12 + 1, d % 28 + 1);
  return name;
}

std::string FileName(int i) {
  char name[32];
  std::snprintf(name, sizeof name, "Line 1%02d%02d%02d.wav", i / 60 % 24, i % 60, 0);
  return name;
}

class Store {
 public:
  Store() {
    std::string templ = (fs::temp_directory_path() / "sn_store_scan_bench_XXXXXX").string();
    root_ = ::mkdtemp(templ.data());
    for (int d = 0; d < kDays; ++d) {
      const std::string folder = root_ + "/rec/VoiceData/" + DayName(d);
      fs::create_directories(folder);
      for (int i = 0; i < kFilesPerDay; ++i) {
        const std::string path = folder + "/" + FileName(i);
        const std::string bytes = Recording(i);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size()))
          std::abort();
        ::close(fd);
        paths_[d].push_back(path);
      }
    }
  }
  ~Store() { fs::remove_all(root_); }

  std::string recFolder() const { return root_ + "/rec"; }
  std::string locks() const { return root_ + "/locks"; }
  const std::vector<std::string>& paths(int day) const { return paths_[day]; }

 private:
  std::string root_;
  std::vector<std::string> paths_[kDays];
};

Store& TheStore() {
  static Store store;
  return store;
}

// The reference: open, one read of the trailer, close, for every file of the first n days.
double ReferenceSeconds(int days) {
  const auto t0 = Steady::now();
  char trailer[200];
  size_t sum = 0;
  for (int d = 0; d < days; ++d) {
    for (const std::string& path : TheStore().paths(d)) {
      const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) std::abort();
      sum += static_cast<size_t>(::pread(fd, trailer, sizeof trailer, 100));
      ::close(fd);
    }
  }
  benchmark::DoNotOptimize(sum);
  return std::chrono::duration<double>(Steady::now() - t0).count();
}

struct NullChannel : sn::server::AnswerChannel {
  void Send(std::string_view bytes) override { sent += bytes.size(); }
  size_t sent = 0;
};

// The store's lock, with the longest hold measured.
struct TimedLock : sn::server::StoreLock {
  explicit TimedLock(const std::string& locks) : lock(locks) {}
  bool Lock() override {
    const bool ok = lock.Lock();
    since = Steady::now();
    return ok;
  }
  void Unlock() override {
    longest = std::max(longest, Steady::now() - since);
    lock.Unlock();
  }
  sn::server::StoreMutexLock lock;
  Steady::time_point since;
  Steady::duration longest{};
};

sn::server::StoreScanQuery FirstDays(int days) {
  sn::server::StoreScanQuery q;
  q.dateFrom = std::stoi(DayName(0));
  q.dateTo = std::stoi(DayName(days - 1));
  q.timeFrom = 0;
  q.timeTo = 235959;
  return q;
}

double Ms(Steady::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

void BM_StoreScan(benchmark::State& state) {
  const int days = static_cast<int>(state.range(0));
  Store& store = TheStore();
  const sn::server::StoreScanQuery query = FirstDays(days);
  double scanSeconds = 0;
  double refSeconds = 0;
  size_t listed = 0;
  for (auto _ : state) {
    refSeconds += ReferenceSeconds(days);
    NullChannel channel;
    TimedLock lock(store.locks());
    const auto t0 = Steady::now();
    listed = sn::server::SendStoreScan(store.recFolder(), query, lock, channel).listed;
    const double s = std::chrono::duration<double>(Steady::now() - t0).count();
    scanSeconds += s;
    state.SetIterationTime(s);
  }
  if (listed != static_cast<size_t>(days) * kFilesPerDay) state.SkipWithError("records missing");
  state.counters["vs_open_pread_close"] = scanSeconds / refSeconds;
  state.counters["records"] = static_cast<double>(listed);
}

void BM_StoreLockDuringScan(benchmark::State& state) {
  Store& store = TheStore();
  const sn::server::StoreScanQuery query = FirstDays(kDays);
  Steady::duration longestHold{};
  Steady::duration worstWait{};
  double oneDayRef = 1e9;
  for (auto _ : state) {
    oneDayRef = std::min(oneDayRef, ReferenceSeconds(1));
    std::atomic<bool> done{false};
    Steady::duration worst{};
    std::thread manager([&] {
      sn::NamedMutex mutex = sn::NamedMutex::MachineWide(store.locks(), sn::kStoreMutexName);
      while (!done) {
        const auto t0 = Steady::now();
        if (mutex.Lock() != sn::NamedMutex::Result::kLocked) std::abort();
        worst = std::max(worst, Steady::now() - t0);
        mutex.Unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    });
    NullChannel channel;
    TimedLock lock(store.locks());
    const auto t0 = Steady::now();
    sn::server::SendStoreScan(store.recFolder(), query, lock, channel);
    state.SetIterationTime(std::chrono::duration<double>(Steady::now() - t0).count());
    done = true;
    manager.join();
    longestHold = std::max(longestHold, lock.longest);
    worstWait = std::max(worstWait, worst);
  }
  state.counters["longest_hold_ms"] = Ms(longestHold);
  state.counters["worst_wait_ms"] = Ms(worstWait);
  state.counters["longest_hold_vs_one_day_ref"] = Ms(longestHold) / (oneDayRef * 1000);
  state.counters["worst_wait_vs_one_day_ref"] = Ms(worstWait) / (oneDayRef * 1000);
  // Waiters served in order wait at most about one hold (target: at most 3).
  state.counters["worst_wait_vs_longest_hold"] = Ms(worstWait) / std::max(Ms(longestHold), 1e-3);
}

}  // namespace

BENCHMARK(BM_StoreScan)
    ->ArgName("days")
    ->Arg(1)
    ->Arg(30)
    ->Arg(kDays)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreLockDuringScan)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
