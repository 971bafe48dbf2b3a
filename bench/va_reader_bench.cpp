// The VA reader over an hour of a 30-line recorder's stream from the generator, read as fast
// as the reader takes it. Reported: the multiple of real time, stream seconds (bytes / 512000)
// per second of process CPU (the reader and its hand-over threads).
#include <benchmark/benchmark.h>
#include <time.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "service/va_reader.h"
#include "tools/stream_generator.h"

namespace {

constexpr const char* kSerial = "ZOVRAK_VA100001";
constexpr uint64_t kBytesPerSecond = 512000;
constexpr int kPatternSeconds = 120;

// Two minutes in which every line has one call of 20 s (tones and dialling), staggered so that
// calls start and end all the time; the hour repeats it.
std::string BenchScript() {
  std::string s;
  for (int line = 1; line <= 30; ++line) {
    const int start = (line * 7) % 90;
    s += "line=" + std::to_string(line) + " start=" + std::to_string(start) + " length=20 ";
    s += line % 3 ? "tone=" + std::to_string(300 + 37 * line) : std::string("dtmf=0123456789");
    s += "\n";
  }
  return s;
}

class PatternPort : public sn::RecorderPort {
 public:
  PatternPort(const std::vector<uint8_t>& pattern, uint64_t total, sn::FakeClock& clock)
      : pattern_(pattern), total_(total), clock_(clock) {}
  bool SetTimeouts(int, int) override { return true; }
  bool SetDataCharacteristics(int, int, int) override { return true; }
  bool SetBaudRate(int) override { return true; }
  sn::ReadResult Read(uint8_t* buffer, size_t length) override {
    if (sent_ >= total_) return {sn::kReadIoError, 0};
    const size_t at = sent_ % pattern_.size();
    std::memcpy(buffer, pattern_.data() + at, length);  // the pattern is whole frames
    sent_ += length;
    if (sent_ % 512 == 0) clock_.Advance(std::chrono::milliseconds(1));
    return {sn::kReadOk, length};
  }
  bool Reset() override { return true; }
  bool Close() override { return true; }

 private:
  const std::vector<uint8_t>& pattern_;
  uint64_t total_;
  uint64_t sent_ = 0;
  sn::FakeClock& clock_;
};

class GoneHost : public sn::service::ReaderHost {
 public:
  Presence LookUpPresent(const std::string&) override { return Presence::kAbsent; }
  void SetUsbPortState(const std::string&, bool) override {}
};

double ProcessCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

void BM_VaReaderHourOf30Lines(benchmark::State& state) {
  const char* minutesEnv = std::getenv("SN_BENCH_MINUTES");  // shorter runs for a quick look
  const int minutes = minutesEnv ? std::max(1, std::atoi(minutesEnv)) : 60;

  std::string error;
  const auto script = sn::tools::ParseCallScript(BenchScript(), "", &error);
  sn::tools::GeneratorOptions options;
  options.durationFrames = kPatternSeconds * 8000;
  auto generator = sn::tools::MakeStreamGenerator(sn::Family::kVA, *script, options, &error);
  if (!generator) {
    state.SkipWithError(error.c_str());
    return;
  }
  std::vector<uint8_t> pattern(generator->totalBytes());
  generator->Read(pattern.data(), pattern.size());
  const uint64_t total = uint64_t{60} * minutes * kBytesPerSecond;

  for (auto _ : state) {
    state.PauseTiming();
    std::string root = (std::filesystem::temp_directory_path() / "sn-bench-XXXXXX").string();
    if (!mkdtemp(root.data())) {
      state.SkipWithError("no temporary folder");
      return;
    }
    std::filesystem::create_directory(root + "/TempData");
    {
      std::string table(5 * 2001, '\0');
      std::memcpy(&table[5], kSerial, 15);
      table[3] = '+';
      table[21] = 0x55;
      table[23] = static_cast<char>(0xD5);
      table[63] = '-';
      for (int n = 1; n <= 30; ++n) {
        const std::string name = "Line " + std::to_string(n);
        std::memcpy(&table[27 + 19 * (n - 1)], std::string(name + std::string(16, ' ')).data(), 16);
      }
      std::ofstream(root + "/VA", std::ios::binary).write(table.data(), table.size());
    }
    sn::FakeClock clock;
    GoneHost host;
    state.ResumeTiming();

    const double cpuBefore = ProcessCpuSeconds();
    {
      sn::service::VaReader reader(sn::service::ReaderConfig{
          root, kSerial, std::make_unique<PatternPort>(pattern, total, clock), &clock, &host});
      reader.Run({});
    }  // the reader's end waits for its hand-overs
    const double cpu = ProcessCpuSeconds() - cpuBefore;

    state.PauseTiming();
    size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(root + "/TempData")) {
      (void)e;
      ++files;
    }
    std::filesystem::remove_all(root);
    state.counters["recordings"] = static_cast<double>(files);
    state.counters["stream_s"] = static_cast<double>(total) / kBytesPerSecond;
    state.counters["x_realtime"] = static_cast<double>(total) / kBytesPerSecond / cpu;
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(total) * state.iterations());
}

BENCHMARK(BM_VaReaderHourOf30Lines)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
