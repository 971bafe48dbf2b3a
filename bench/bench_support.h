// What the reader benchmarks share: a port that plays a generated stream pattern again and
// again, the discovery's side, a manager folder with the family's table, and one run of a
// reader over the stream reported as a multiple of real time (stream seconds per second of
// process CPU: the reader and its hand-over threads).
#pragma once
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/settings/device_table.h"
#include "service/reader_common.h"
#include "tools/stream_generator.h"

namespace sn::bench {

constexpr int kPatternSeconds = 120;

class PatternPort : public RecorderPort {
 public:
  PatternPort(const std::vector<uint8_t>& pattern, uint64_t total, FakeClock& clock,
              uint64_t bytesPerMs)
      : pattern_(pattern), total_(total), clock_(clock), bytesPerMs_(bytesPerMs) {}
  bool SetTimeouts(int, int) override { return true; }
  bool SetDataCharacteristics(int, int, int) override { return true; }
  bool SetBaudRate(int) override { return true; }
  ReadResult Read(uint8_t* buffer, size_t length) override {
    if (sent_ >= total_) return {kReadIoError, 0};
    length = static_cast<size_t>(std::min<uint64_t>(length, total_ - sent_));
    if (length == kTypicalRead && at_ + kTypicalRead < pattern_.size()) {
      std::memcpy(buffer, pattern_.data() + at_, kTypicalRead);  // a driver's copy, inlined
      at_ += kTypicalRead;
    } else {
      CopyWrapping(buffer, length);
    }
    sent_ += length;
    pending_ += length;
    if (pending_ >= bytesPerMs_) {
      clock_.Advance(std::chrono::milliseconds(pending_ / bytesPerMs_));
      pending_ %= bytesPerMs_;
    }
    return {kReadOk, length};
  }
  bool Reset() override { return true; }
  bool Close() override { return true; }

 private:
  static constexpr size_t kTypicalRead = 64;  // the VA reader's block

  void CopyWrapping(uint8_t* buffer, size_t length) {
    for (size_t done = 0; done < length;) {
      const size_t n = std::min(length - done, pattern_.size() - at_);
      std::memcpy(buffer + done, pattern_.data() + at_, n);
      done += n;
      at_ += n;
      if (at_ == pattern_.size()) at_ = 0;
    }
  }

  const std::vector<uint8_t>& pattern_;
  uint64_t total_;
  FakeClock& clock_;
  uint64_t bytesPerMs_;
  uint64_t sent_ = 0;
  size_t at_ = 0;  // where in the pattern the next read begins
  uint64_t pending_ = 0;
};

class GoneHost : public service::ReaderHost {
 public:
  Presence LookUpPresent(const std::string&) override { return Presence::kAbsent; }
  void SetUsbPortState(const std::string&, bool) override {}
};

inline double ProcessCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

// A manager folder with "TempData" and the family's table, the recorder in slot 0 with every
// line named (and the VA idle pair 55 D5); "" when no temporary folder can be made.
inline std::string MakeBenchRoot(Family family, const std::string& serial) {
  std::string root = (std::filesystem::temp_directory_path() / "sn-bench-XXXXXX").string();
  if (!mkdtemp(root.data())) return "";
  std::filesystem::create_directory(root + "/TempData");
  const FamilyInfo& info = InfoOf(family);
  std::string table(info.slots * info.slotLength, '\0');
  std::memcpy(&table[slot::kSerial], serial.data(), slot::kSerialWidth);
  table[slot::kConnected] = '+';
  if (family == Family::kVA) {
    table[slot::kVaIdleA] = 0x55;
    table[slot::kVaIdleB] = static_cast<char>(0xD5);
    table[slot::kVaLearnRequest] = '-';
  }
  for (int n = 1; n <= info.lines; ++n) {
    const std::string name = "Line " + std::to_string(n) + std::string(16, ' ');
    std::memcpy(&table[slot::LineNameOffset(family, n)], name.data(), slot::kLineNameWidth);
  }
  std::ofstream(root + "/" + info.tableName, std::ios::binary).write(table.data(), table.size());
  return root;
}

// One reader of type R over SN_BENCH_MINUTES (default 60) of the script's two-minute pattern.
template <class R>
void RunReaderBench(benchmark::State& state, Family family, const std::string& serial,
                    const std::string& script, uint64_t bytesPerMs) {
  const char* minutesEnv = std::getenv("SN_BENCH_MINUTES");  // shorter runs for a quick look
  const int minutes = minutesEnv ? std::max(1, std::atoi(minutesEnv)) : 60;

  std::string error;
  const auto parsed = tools::ParseCallScript(script, "", &error);
  tools::GeneratorOptions options;
  options.durationFrames = kPatternSeconds * tools::kFramesPerSecond;
  auto generator = parsed ? tools::MakeStreamGenerator(family, *parsed, options, &error) : nullptr;
  if (!generator) {
    state.SkipWithError(error.c_str());
    return;
  }
  std::vector<uint8_t> pattern(generator->totalBytes());
  generator->Read(pattern.data(), pattern.size());
  const int seconds = 60 * minutes;
  const uint64_t total = uint64_t(seconds / kPatternSeconds) * pattern.size() +
                         generator->BytesBefore(std::chrono::seconds(seconds % kPatternSeconds));

  for (auto _ : state) {
    state.PauseTiming();
    const std::string root = MakeBenchRoot(family, serial);
    if (root.empty()) {
      state.SkipWithError("no temporary folder");
      return;
    }
    FakeClock clock;
    GoneHost host;
    state.ResumeTiming();

    const double cpuBefore = ProcessCpuSeconds();
    {
      R reader(service::ReaderConfig{
          root, serial, std::make_unique<PatternPort>(pattern, total, clock, bytesPerMs), &clock,
          &host});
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
    state.counters["stream_s"] = seconds;
    state.counters["x_realtime"] = seconds / cpu;
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(total) * state.iterations());
}

}  // namespace sn::bench
