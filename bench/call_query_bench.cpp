// The call query in database mode over a year of 1 M calls rows (30 lines, 10 % transfer
// legs): a month and the whole year, as the administrator and as a user restricted to a
// third of the extensions, through the real data server to a console that reads as fast as
// it can. Reported as a ratio to two references run on the same rows in the same run: the bare
// SQLite SELECT that only touches each column's bytes ("x_bare_select"), and the `sqlite3`
// program printing the same rows in the same order to /dev/null ("x_sqlite3_program"), with
// the peak memory the query added and the latency of a login's work on the shared
// state (the user look-up under DataLock and the console list entry) while the query runs,
// as a ratio to the same with no query. SN_BENCH_ROWS shrinks the table for a quick look.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_server.h"
#include "common/protocol/call_requests.h"
#include "common/protocol/message_codec.h"
#include "common/recording/calls_schema.h"
#include "common/settings/settings_file.h"
#include "platform/database.h"
#include "platform/tcp_server.h"
#include "server/calls/call_scope.h"
#include "server/server_app.h"

extern char** environ;

namespace {

using Steady = std::chrono::steady_clock;
constexpr int kLines = 30;

std::string TempFolder() {
  std::string dir = (std::filesystem::temp_directory_path() / "sn-bench-XXXXXX").string();
  return mkdtemp(dir.data()) ? dir : "";
}

std::string Digits(int n, int width) {
  std::string s = std::to_string(n);
  return std::string(width - std::min<int>(width, static_cast<int>(s.size())), '0') + s;
}

// Days of 2025 as "yyyymmdd".
std::vector<std::string> DaysOf2025() {
  static const int kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  std::vector<std::string> days;
  for (int m = 1; m <= 12; ++m)
    for (int d = 1; d <= kMonthDays[m - 1]; ++d)
      days.push_back("2025" + Digits(m, 2) + Digits(d, 2));
  return days;
}

// Rows in time order; every tenth row a further leg of the call before it on its line.
void FillCalls(const std::string& path, int64_t rows) {
  sn::Database db = sn::Database::Create(path);
  sn::CreateCallsTable(db);
  sn::Transaction t(db);
  sn::CallsTable table(db);
  const std::vector<std::string> days = DaysOf2025();
  const int64_t perDay = std::max<int64_t>(1, rows / static_cast<int64_t>(days.size()));
  uint32_t random = 12345;
  int64_t written = 0;
  for (size_t d = 0; d < days.size() && written < rows; ++d) {
    for (int64_t i = 0; i < perDay && written < rows; ++i, ++written) {
      random = random * 1103515245u + 12345u;
      const int second = static_cast<int>(i * 86399 / perDay);
      sn::CallRow row;
      row.co = "Линия " + std::to_string(written % kLines + 1);
      row.date = days[d];
      row.time = Digits(second / 3600, 2) + ":" + Digits(second / 60 % 60, 2) + ":" +
                 Digits(second % 60, 2);
      row.length = "00:0" + std::to_string(random % 10) + ":" + Digits(random / 16 % 60, 2);
      row.ext = std::to_string(101 + (random >> 8) % kLines);
      row.iext = written % 10 == 9 ? sn::kCallFurtherLeg : sn::kCallFirstRow;
      if (row.iext == sn::kCallFurtherLeg) row.co = "Линия " + std::to_string(written % kLines);
      row.number = "8495" + Digits(static_cast<int>(random % 10000000), 7);
      row.callerId = "incoming";
      table.Insert(row);
    }
  }
  t.Commit();
}

// The same rows the query reads, with nothing else done.
double BareSelectSeconds(const std::string& path, const std::string& from, const std::string& to) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db,
                     "SELECT * FROM calls WHERE DATE >= ?1 AND DATE <= ?2"
                     " ORDER BY DATE DESC, TIME DESC, IEXT DESC, rowid DESC",
                     -1, &s, nullptr);
  sqlite3_bind_text(s, 1, from.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(s, 2, to.c_str(), -1, SQLITE_TRANSIENT);
  const auto start = Steady::now();
  size_t bytes = 0;
  while (sqlite3_step(s) == SQLITE_ROW)
    for (int c = 0; c < 10; ++c) bytes += static_cast<size_t>(sqlite3_column_bytes(s, c));
  const double seconds = std::chrono::duration<double>(Steady::now() - start).count();
  benchmark::DoNotOptimize(bytes);
  sqlite3_finalize(s);
  sqlite3_close(db);
  return seconds;
}

// The `sqlite3` program printing the same rows, in the same order, to /dev/null: its real
// time, or -1 when it cannot be run.
double Sqlite3ProgramSeconds(const std::string& path, const std::string& from,
                             const std::string& to) {
  const std::string sql = "SELECT * FROM calls WHERE DATE >= '" + from + "' AND DATE <= '" + to +
                          "' ORDER BY DATE DESC, TIME DESC, IEXT DESC, rowid DESC;";
  std::vector<std::string> args = {"sqlite3", "-readonly", path, sql};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  const auto start = Steady::now();
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, "sqlite3", &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return std::chrono::duration<double>(Steady::now() - start).count();
}

long StatusKb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
  return 0;
}

// A data server in a temporary root whose database is the bench's table, and a console on
// 127.0.0.1 that reads every answer at once and keeps only its size.
class Rig {
 public:
  static Rig& Get() {
    static Rig rig;
    return rig;
  }
  bool ok() const { return !root_.empty() && started_; }
  std::string dbPath() const { return root_ + "/Records.mdb"; }
  sn::server::ServerState& state() { return app_->state(); }
  uint16_t port() const { return app_->port(); }

  // Sends "d" and waits until the console has read the whole answer; its byte count.
  size_t Query(const sn::QueryCallsRequest& request) {
    {
      std::lock_guard lock(mu_);
      answered_ = false;
    }
    sn::TcpStream s = sn::TcpStream::Connect("127.0.0.1", port(), std::chrono::seconds(5));
    const std::string bytes = sn::EncodeMessage(request);
    s.WriteAll(bytes.data(), bytes.size());
    std::unique_lock lock(mu_);
    done_.wait_for(lock, std::chrono::minutes(10), [this] { return answered_; });
    return received_;
  }

 private:
  Rig() : root_(TempFolder()) {
    if (root_.empty()) return;
    const char* env = std::getenv("SN_BENCH_ROWS");
    const int64_t rows = env ? std::max<int64_t>(1000, std::atoll(env)) : 1000000;
    FillCalls(dbPath(), rows);
    ::mkdir((root_ + "/install").c_str(), 0755);
    ::mkdir((root_ + "/install/SNManager").c_str(), 0755);
    ::mkdir((root_ + "/install/SNHttpServer").c_str(), 0755);
    sn::SettingsData settings;
    for (const char* name : {"admin", "restricted"}) {
      sn::UserData u;
      u.name = name;
      u.password = "x";
      u.active = true;
      settings.users.push_back(u);
    }
    settings.users[1].allowedLines = "101-110";
    settings.general.useDb = true;
    settings.general.dbFolder = root_;
    std::ofstream(root_ + "/install/SNManager/data", std::ios::binary)
        << sn::SerializeSettings(settings);

    sn::TcpServer::Options listen;
    listen.address = "127.0.0.1";
    listen.deadline = std::chrono::minutes(10);
    console_ = std::make_unique<sn::TcpServer>(listen, [this](sn::TcpStream& c) { Drain(c); });
    console_->Start();
    sn::server::ServerApp::Options o =
        sn::bench::BenchServerOptions(root_ + "/install/", console_->port());
    o.listener.deadline = std::chrono::minutes(10);
    app_ = std::make_unique<sn::server::ServerApp>(o);
    started_ = app_->Start() == sn::server::ServerApp::StartResult::kStarted;
  }
  ~Rig() {
    app_.reset();
    console_.reset();
    std::filesystem::remove_all(root_);
  }
  void Drain(sn::TcpStream& c) {
    std::vector<char> buffer(1 << 16);
    size_t total = 0;
    for (;;) {
      const ssize_t n = ::recv(c.fd(), buffer.data(), buffer.size(), 0);
      if (n <= 0) break;
      total += static_cast<size_t>(n);
    }
    std::lock_guard lock(mu_);
    received_ = total;
    answered_ = true;
    done_.notify_all();
  }

  std::string root_;
  bool started_ = false;
  std::unique_ptr<sn::TcpServer> console_;
  std::unique_ptr<sn::server::ServerApp> app_;
  std::mutex mu_;
  std::condition_variable done_;
  bool answered_ = false;
  size_t received_ = 0;
};

// What a login does on the shared state: the user look-up under DataLock, then its console
// list entry. Each pass's latency, as long as `running`.
std::vector<double> LoginLatencies(sn::server::ServerState& state, const std::atomic<bool>& running,
                                   int atLeast) {
  std::vector<double> us;
  for (int i = 0; running || i < atLeast; ++i) {
    const auto start = Steady::now();
    {
      std::lock_guard lock(state.data.dataLock);
      benchmark::DoNotOptimize(sn::server::ScopeOfUser(state.data.settings.users, "restricted"));
    }
    state.consoles.list.Register("127.0.0.9", "restricted");
    us.push_back(std::chrono::duration<double, std::micro>(Steady::now() - start).count());
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return us;
}

double P99(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, v.size() * 99 / 100)];
}

// range(0): 0 a month (February), 1 the year; range(1): 0 administrator, 1 restricted.
void BM_CallQueryDatabaseMode(benchmark::State& bench) {
  Rig& rig = Rig::Get();
  if (!rig.ok()) {
    bench.SkipWithError("no data server");
    return;
  }
  const bool year = bench.range(0) == 1;
  const char* user = bench.range(1) == 0 ? "admin" : "restricted";
  rig.state().consoles.list.Register("127.0.0.1", user);
  sn::QueryCallsRequest request{year ? "01.01.2025" : "01.02.2025",
                                "00:00:00",
                                year ? "31.12.2025" : "28.02.2025",
                                "23:59:59",
                                "0",
                                "",
                                "0",
                                ""};
  const std::string from = year ? "20250101" : "20250201";
  const std::string to = year ? "20251231" : "20250228";
  for (auto _ : bench) {
    const double select = BareSelectSeconds(rig.dbPath(), from, to);
    const double program = Sqlite3ProgramSeconds(rig.dbPath(), from, to);
    if (program <= 0) {
      bench.SkipWithError("the sqlite3 program cannot be run");
      return;
    }
    std::atomic<bool> running{false};
    const double idleP99 = P99(LoginLatencies(rig.state(), running, 200));

    std::ofstream("/proc/self/clear_refs") << "5";  // the peak from here on
    const long rssBefore = StatusKb("VmRSS:");
    running = true;
    std::vector<double> busy;
    std::thread logins([&] { busy = LoginLatencies(rig.state(), running, 1); });
    const auto start = Steady::now();
    const size_t bytes = rig.Query(request);
    const double seconds = std::chrono::duration<double>(Steady::now() - start).count();
    running = false;
    logins.join();
    const long peakKb = StatusKb("VmHWM:") - rssBefore;

    bench.SetIterationTime(seconds);
    bench.counters["answer_MB"] = static_cast<double>(bytes) / 1e6;
    bench.counters["select_s"] = select;
    bench.counters["x_bare_select"] = seconds / select;
    bench.counters["sqlite3_program_s"] = program;
    bench.counters["x_sqlite3_program"] = seconds / program;
    bench.counters["peak_added_MB"] = static_cast<double>(peakKb) / 1024.0;
    bench.counters["login_p99_us"] = P99(busy);
    bench.counters["login_p99_x_idle"] = P99(busy) / std::max(idleP99, 1.0);
  }
}

BENCHMARK(BM_CallQueryDatabaseMode)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"year", "restricted"})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
