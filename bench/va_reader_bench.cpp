// The VA reader over an hour of a 30-line recorder's stream from the generator, read as fast
// as the reader takes it, as a multiple of real time.
#include "bench/bench_support.h"
#include "service/va_reader.h"

namespace {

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

void BM_VaReaderHourOf30Lines(benchmark::State& state) {
  sn::bench::RunReaderBench<sn::service::VaReader>(state, sn::Family::kVA, "ZOVRAK_VA100001",
                                                   BenchScript(), 512);
}

BENCHMARK(BM_VaReaderHourOf30Lines)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
