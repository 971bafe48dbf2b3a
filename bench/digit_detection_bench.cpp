// Digit detection over the largest stretch of a VB recording that is analysed (480000 bytes,
// one minute), full of key presses or dial pulses. The counter "x_realtime" is the audio time
// analysed per CPU second: how many lines dialling at once one core keeps up with.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "manager/dialled_number.h"
#include "manager/pulse_digit_detector.h"
#include "manager/tone_digit_detector.h"

namespace {

using Samples = std::vector<std::uint8_t>;

constexpr std::size_t kLength = sn::manager::kMaxDialledDigitsLength;
constexpr double kSampleRate = 8000;

// Key presses of 100 ms with 100 ms pauses, cycling through the keypad.
Samples KeyPresses() {
  static const double rows[] = {697, 770, 852, 941};
  static const double columns[] = {1209, 1336, 1477, 1633};
  Samples audio(kLength, 128);
  for (std::size_t start = 0, key = 0; start + 1600 <= audio.size(); start += 1600, ++key) {
    for (std::size_t n = 0; n < 800; ++n) {
      const double t = static_cast<double>(n) / kSampleRate;
      const double v = 128 + 64 * std::sin(2 * std::numbers::pi * rows[key % 4] * t) +
                       64 * std::sin(2 * std::numbers::pi * columns[(key / 4) % 4] * t);
      audio[start + n] = static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
    }
  }
  return audio;
}

// Digits of 1 to 10 pulses, 800 samples apart, 2000 quiet samples between digits.
Samples PulseTrains() {
  static const std::uint8_t pulse[] = {250, 200, 150, 100, 50, 10};
  Samples audio(kLength, 128);
  std::size_t at = 0;
  for (int digit = 1;; digit = digit % 10 + 1) {
    if (at + static_cast<std::size_t>(digit) * 800 + 2000 > audio.size()) break;
    for (int k = 0; k < digit; ++k) {
      std::copy(std::begin(pulse), std::end(pulse), audio.begin() + static_cast<long>(at));
      at += 800;
    }
    at += 2000;
  }
  return audio;
}

void ReportRealTime(benchmark::State& state, std::size_t digits) {
  state.counters["x_realtime"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kLength / kSampleRate, benchmark::Counter::kIsRate);
  state.counters["digits"] = static_cast<double>(digits);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kLength));
}

void BM_ToneDigits(benchmark::State& state) {
  const Samples audio = KeyPresses();
  std::size_t digits = 0;
  for (auto _ : state) {
    std::int32_t lastDigitEnd = 0;
    const std::string found = sn::manager::ScanToneDigits(audio, lastDigitEnd);
    digits = found.size();
    benchmark::DoNotOptimize(found.data());
  }
  ReportRealTime(state, digits);
}
BENCHMARK(BM_ToneDigits);

void BM_PulseDigits(benchmark::State& state) {
  const Samples audio = PulseTrains();
  std::size_t digits = 0;
  for (auto _ : state) {
    const std::string found = sn::manager::ScanPulseDigits(audio);
    digits = found.size();
    benchmark::DoNotOptimize(found.data());
  }
  ReportRealTime(state, digits);
}
BENCHMARK(BM_PulseDigits);

// The whole entry: a spool recording read from disk (from the page cache after the first run).
void BM_DialledNumberFromFile(benchmark::State& state) {
  const bool tone = state.range(0) != 0;
  const Samples audio = tone ? KeyPresses() : PulseTrains();
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("sn-digit-bench-" + std::to_string(::getpid()) + ".wav"))
                               .string();
  {
    // 44-byte header (its sizes play no part here), 500 skipped samples, the stretch, 8000 more.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const std::string header(44, '\0');
    const std::string skipped(500, '\x80');
    const std::string tail(8000, '\x80');
    out << header << skipped;
    out.write(reinterpret_cast<const char*>(audio.data()),
              static_cast<std::streamsize>(audio.size()));
    out << tail;
  }
  const auto size = std::filesystem::file_size(path);
  std::size_t digits = 0;
  for (auto _ : state) {
    std::int32_t lastDigitEnd = 0;
    const std::string found = sn::manager::ScanDialledDigits(sn::manager::DialledDigitsLength(size),
                                                             path, tone, lastDigitEnd);
    digits = found.size();
    benchmark::DoNotOptimize(found.data());
  }
  std::filesystem::remove(path);
  ReportRealTime(state, digits);
}
BENCHMARK(BM_DialledNumberFromFile)->ArgName("tone")->Arg(1)->Arg(0);

}  // namespace

BENCHMARK_MAIN();
