// The VB reader over an hour of a 4-line recorder's stream from the generator, read as fast as
// the reader takes it, as a multiple of real time.
#include "bench/bench_support.h"
#include "service/vb_reader.h"

namespace {

// Two minutes in which every line has three calls of 18 to 30 s with pauses between, so that
// the frames' length changes all the time; the hour repeats it.
std::string BenchScript() {
  std::string s;
  for (int line = 1; line <= 4; ++line)
    for (int call = 0; call < 3; ++call) {
      const int start = line * 3 + call * 38;
      s += "line=" + std::to_string(line) + " start=" + std::to_string(start) +
           " length=" + std::to_string(14 + 4 * line) + " tone=" + std::to_string(300 + 90 * line) +
           "\n";
    }
  return s;
}

void BM_VbReaderHourOf4Lines(benchmark::State& state) {
  // About 32 bytes per ms with all lines active.
  sn::bench::RunReaderBench<sn::service::VbReader>(state, sn::Family::kVB, "ZOVRAK_VB100001",
                                                   BenchScript(), 32);
}

BENCHMARK(BM_VbReaderHourOf4Lines)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
