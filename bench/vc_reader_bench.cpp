// The VC reader over an hour of an 8-line recorder's stream from the generator, read as fast as
// the reader takes it, as a multiple of real time.
#include "bench/bench_support.h"
#include "service/vc_reader.h"

namespace {

// Two minutes in which every line has one call of 20 s, staggered so that calls start and end
// all the time; the hour repeats it.
std::string BenchScript() {
  std::string s;
  for (int line = 1; line <= 8; ++line)
    s += "line=" + std::to_string(line) + " start=" + std::to_string((line * 11) % 90) +
         " length=20 tone=" + std::to_string(300 + 53 * line) + "\n";
  return s;
}

void BM_VcReaderHourOf8Lines(benchmark::State& state) {
  sn::bench::RunReaderBench<sn::service::VcReader>(state, sn::Family::kVC, "ZOVRAK_VC100001",
                                                   BenchScript(), 192);
}

BENCHMARK(BM_VcReaderHourOf8Lines)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
