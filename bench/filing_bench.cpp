// SNManager filing 2000 finished VA recordings (spool watcher, processor, trailer, store,
// notice, "calls" rows) against a bare filing of the same files in the same run: each file
// renamed into its day folder and one sqlite3 transaction per row on one open connection.
// "native": stored as recorded, against the bare filing, and against the manager's own steps
// done plainly on one thread ("steps": header, journal, trailer, move, notice, row), which
// parts what the steps cost from what the manager adds to them. "gsm": stored as GSM 6.10,
// against the conversion alone plus the bare filing. Each is reported as the ratio of real
// times ("wall_ratio"; targets 1.0 native, 1.2 gsm) and of CPU times ("cpu_ratio", every thread
// of the process; target 1.5 native), with the seconds behind them.
// SN_BENCH_RECORDINGS (default 2000) and SN_BENCH_SECONDS (default 5 s each) size the run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/audio/audio_g711.h"
#include "common/recording/calls_schema.h"
#include "common/recording/play_notice.h"
#include "common/recording/recording_trailer.h"
#include "common/recording/spool_header.h"
#include "common/recording/spool_name.h"
#include "common/recording/store_path.h"
#include "common/settings/settings_file.h"
#include "manager/audio_conversion.h"
#include "manager/filing_journal.h"
#include "manager/manager_app.h"
#include "platform/database.h"

namespace {

constexpr const char* kSerial = "ZOVRAK_VA100001";
constexpr int kLines = 30;

int EnvInt(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v ? std::max(1, std::atoi(v)) : fallback;
}

double CpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

double WallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// An install root: SNManager with TempData and the VA table (30 named extension lines), the
// store folder and "Records.mdb".
struct Root {
  Root() {
    path = (std::filesystem::temp_directory_path() / "sn-filing-XXXXXX").string();
    if (!mkdtemp(path.data())) std::abort();
    managerDir = path + "/SNManager";
    std::filesystem::create_directories(managerDir + "/TempData");
    std::filesystem::create_directories(path + "/rec");
    std::filesystem::create_directories(path + "/db");
    std::string table(5 * 2001, '\0');
    std::memcpy(&table[5], kSerial, 15);
    for (int c = 0; c < kLines; ++c) {
      const std::string name = "Line " + std::to_string(c + 1);
      std::memcpy(&table[27 + 19 * c], name.data(), name.size());
    }
    std::ofstream(managerDir + "/VA", std::ios::binary).write(table.data(), table.size());
    sn::Database db = sn::Database::Create(path + "/db/Records.mdb");
    sn::CreateCallsTable(db);
  }
  ~Root() { std::filesystem::remove_all(path); }
  std::string path, managerDir;
};

std::string SpoolName(int i) {
  const int second = i / kLines;
  char start[32];
  std::snprintf(start, sizeof start, "05.03.2024 10 %02d %02d", second / 60, second % 60);
  return std::string("0") + start + " " + kSerial + " - " + std::to_string(i % kLines + 1) + ".wav";
}

// A speech-like A-law stereo body, the same for every recording.
std::string AudioBody(int seconds) {
  std::string body(static_cast<size_t>(seconds) * 16000, '\0');
  for (size_t i = 0; i < body.size() / 2; ++i) {
    const double t = static_cast<double>(i) / 8000.0;
    body[2 * i] = static_cast<char>(sn::LinearToAlaw(static_cast<int16_t>(
        20000 * __builtin_sin(2 * 3.14159265 * 300 * t) * (0.6 + 0.4 * __builtin_sin(t)))));
    body[2 * i + 1] = static_cast<char>(
        sn::LinearToAlaw(static_cast<int16_t>(15000 * __builtin_sin(2 * 3.14159265 * 410 * t))));
  }
  return body;
}

void WriteSpools(const std::string& managerDir, int count, const std::string& body) {
  const std::string file =
      sn::SpoolHeader(sn::Family::kVA, static_cast<uint32_t>(body.size())) + body;
  for (int i = 0; i < count; ++i) {
    std::ofstream(managerDir + "/TempData/" + SpoolName(i), std::ios::binary)
        .write(file.data(), static_cast<std::streamsize>(file.size()));
  }
}

struct Cost {
  double wall = 0, cpu = 0;
};

// One row of a line, in a transaction of its own.
void EnterRow(sn::Database& db, sn::CallsTable& table, const std::string& line) {
  sn::CallRow row;
  row.co = line;
  row.date = "20240305";
  row.time = "10:15:30";
  row.length = "00:00:05";
  sn::Transaction tx(db);
  table.Insert(row);
  tx.Commit();
}

// The reference: every spool file renamed into the day folder, one transaction per row.
Cost BareFiling(const Root& root, int count) {
  const double wall = WallSeconds(), cpu = CpuSeconds();
  const std::string day = root.path + "/rec/VoiceData/20240305";
  std::filesystem::create_directories(day);
  sn::Database db = sn::Database::Open(root.path + "/db/Records.mdb");
  sn::CallsTable table(db);
  for (int i = 0; i < count; ++i) {
    const std::string name = SpoolName(i);
    const std::string to = day + "/" + std::to_string(i) + ".wav";
    if (::rename((root.managerDir + "/TempData/" + name).c_str(), to.c_str()) != 0) std::abort();
    EnterRow(db, table, "Line " + std::to_string(i % kLines + 1));
  }
  return {WallSeconds() - wall, CpuSeconds() - cpu};
}

// The steps the manager takes for each recording, done plainly on one thread with no locks: the
// header read, a journal made under its own name, the trailer appended, the move, a notice
// written, the row entered in a transaction of its own, the journal removed. What the manager
// spends above this is its own: workers, locks, look-ups and bookkeeping.
Cost PlainSteps(const Root& root, int count) {
  const double wall = WallSeconds(), cpu = CpuSeconds();
  const std::string tempData = root.managerDir + "/TempData/";
  const std::string day = root.path + "/rec/VoiceData/20240305";
  std::filesystem::create_directories(day);
  sn::Database db = sn::Database::Open(root.path + "/db/Records.mdb");
  sn::CallsTable table(db);
  const std::string trailer = sn::RecordingTrailer("");
  for (int i = 0; i < count; ++i) {
    const std::string line = "Line " + std::to_string(i % kLines + 1);
    const std::string spool = tempData + SpoolName(i);
    struct stat st {};
    std::string header(sn::SpoolHeaderLength(sn::Family::kVA), '\0');
    const int in = ::open(spool.c_str(), O_RDONLY | O_CLOEXEC);
    if (::lstat(spool.c_str(), &st) != 0 || in < 0 ||
        ::pread(in, header.data(), header.size(), 0) != static_cast<ssize_t>(header.size()))
      std::abort();
    ::close(in);
    const std::string journalPath = tempData + sn::JournalName(SpoolName(i));
    sn::manager::FilingJournal filing;
    filing.lineName = line;
    filing.units = {
        {SpoolName(i), static_cast<uint64_t>(st.st_size), static_cast<uint64_t>(st.st_ino), 0, -1}};
    const std::string journal = sn::manager::JournalText(filing);
    const int j = ::open(journalPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0640);
    if (j < 0 || ::write(j, journal.data(), journal.size()) < 0) std::abort();
    ::close(j);
    const int out = ::open(spool.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (out < 0 || ::write(out, trailer.data(), trailer.size()) < 0) std::abort();
    ::close(out);
    const std::string to = day + "/" + line + std::to_string(i) + ".wav";
    if (::rename(spool.c_str(), to.c_str()) != 0) std::abort();
    char channel[3];
    std::snprintf(channel, sizeof channel, "%02d", i % kLines + 1);
    const std::string notice =
        sn::BuildPlayNotice({kSerial, channel, line, "05.03.2024 10 15 30", 5, ""});
    // A notice is always as long: written over the last one of its number.
    const int n = ::open((tempData + "play" + std::to_string(i % 90)).c_str(),
                         O_WRONLY | O_CREAT | O_CLOEXEC, 0640);
    if (n < 0 || ::pwrite(n, notice.data(), notice.size(), 0) < 0) std::abort();
    ::close(n);
    EnterRow(db, table, line);
    ::unlink(journalPath.c_str());
  }
  return {WallSeconds() - wall, CpuSeconds() - cpu};
}

// The conversion alone of every spool file into GSM 6.10, one after the other.
Cost ConversionAlone(const Root& root, int count, const sn::StoredAudioFormat& gsm) {
  const double wall = WallSeconds(), cpu = CpuSeconds();
  sn::FakeClock clock;
  sn::manager::ConversionEnv env{clock, {}, {}};
  for (int i = 0; i < count; ++i) {
    sn::manager::ConversionRequest r;
    r.spoolPath = root.managerDir + "/TempData/" + SpoolName(i);
    r.family = sn::Family::kVA;
    r.target = gsm;
    r.destFolder = root.path + "/rec";
    r.storeName = "conv.wav";
    const auto out = sn::manager::ConvertRecording(r, env);
    if (out.result != sn::manager::ConversionResult::kOk) std::abort();
    ::unlink(out.tempPath.c_str());
  }
  return {WallSeconds() - wall, CpuSeconds() - cpu};
}

// The real manager's pieces filing what lies in TempData, until every row is in.
Cost ManagerFiling(const Root& root, int count, const std::string& fmt2) {
  sn::manager::SettingsCache settings;
  sn::manager::CallLists lists;
  sn::manager::ManagerSettings s;
  s.recFolder = root.path + "/rec";
  s.dbFolder = root.path + "/db";
  s.useDb = true;
  s.fmt2 = fmt2;
  settings.Replace(s);
  const sn::TextLog log(root.managerDir + "/SNManager.log", 20, sn::SystemClock());
  const sn::manager::ManagerShared shared{root.managerDir, sn::SystemClock(), log, settings, lists};
  sn::manager::ManagerParts parts = sn::manager::MakeManagerParts(shared);
  sn::manager::SpoolWatcher spool(root.managerDir, sn::manager::HandlerOf(*parts.processor), log,
                                  sn::SystemClock(),
                                  sn::manager::SpoolWatcherOptions{4, std::chrono::hours(1)});
  const double wall = WallSeconds(), cpu = CpuSeconds();
  spool.Start(nullptr);  // the start-up scan takes every recording
  while (!spool.Idle()) ::usleep(1000);
  const Cost cost{WallSeconds() - wall, CpuSeconds() - cpu};
  spool.Stop();
  sn::Database db = sn::Database::Open(root.path + "/db/Records.mdb");
  sn::Statement q = db.Prepare("SELECT COUNT(*) FROM calls");
  if (!q.Step() || q.ColumnInt64(0) != count) std::abort();
  return cost;
}

void BM_FileRecordings(benchmark::State& state) {
  const bool gsm = state.range(0) == 1;
  const int count = EnvInt("SN_BENCH_RECORDINGS", 2000);
  const std::string body = AudioBody(EnvInt("SN_BENCH_SECONDS", 5));
  const sn::StoredAudioFormat gsmFormat{{sn::kFormatTagGsm610, 1, 8000, 1625, 65, 0, 2},
                                        std::string("\x40\x01", 2)};
  for (auto _ : state) {
    Root bare, plain, ours;
    WriteSpools(bare.managerDir, count, body);
    WriteSpools(ours.managerDir, count, body);
    Cost reference{}, steps{};
    if (gsm) {
      const Cost conv = ConversionAlone(bare, count, gsmFormat);
      const Cost filing = BareFiling(bare, count);
      reference = {conv.wall + filing.wall, conv.cpu + filing.cpu};
    } else {
      reference = BareFiling(bare, count);
      WriteSpools(plain.managerDir, count, body);
      steps = PlainSteps(plain, count);
    }
    const Cost manager =
        ManagerFiling(ours, count, gsm ? sn::StoredAudioFormatBytes(gsmFormat) : std::string());
    state.counters["ref_s"] = reference.wall;
    state.counters["manager_s"] = manager.wall;
    state.counters["ref_cpu_s"] = reference.cpu;
    state.counters["manager_cpu_s"] = manager.cpu;
    state.counters["wall_ratio"] = manager.wall / reference.wall;
    state.counters["cpu_ratio"] = manager.cpu / reference.cpu;
    if (!gsm) {
      state.counters["steps_s"] = steps.wall;
      state.counters["steps_cpu_s"] = steps.cpu;
      state.counters["steps_wall_ratio"] = manager.wall / steps.wall;
      state.counters["steps_cpu_ratio"] = manager.cpu / steps.cpu;
    }
  }
  state.SetLabel(gsm ? "gsm610" : "native");
}

BENCHMARK(BM_FileRecordings)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
