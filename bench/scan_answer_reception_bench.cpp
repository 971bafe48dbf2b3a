// The console's reading of a store scan answer as large as a whole store (300 000 calls, the
// store of store_scan_bench), oldest day first as the scan walks the folders, into the call
// list's rows newest first. Reported as a ratio to the catalogue's own decoding of the same
// bytes into records in the same run ("vs_decode"): the rows and their order should cost a
// small multiple of reading the fields, not grow with the square of the calls.
// SN_BENCH_ROWS shrinks the answer for a quick look.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/protocol/byte_source.h"
#include "common/protocol/message_codec.h"
#include "common/protocol/query_results_push.h"
#include "console/calls/query_reception.h"

namespace {

using Steady = std::chrono::steady_clock;

size_t Calls() {
  const char* rows = std::getenv("SN_BENCH_ROWS");
  return rows != nullptr && std::atol(rows) > 0 ? static_cast<size_t>(std::atol(rows)) : 300000;
}

// 300 calls a day, the days oldest first, as the scan sends them.
const std::string& Answer() {
  static const std::string bytes = [] {
    sn::QueryResultsPush answer;
    answer.fromDatabase = false;
    for (size_t i = 0; i < Calls(); ++i) {
      sn::ScannedCallRecord c;
      const size_t day = i / 300;
      const size_t second = i % 300 * 60;
      char dateTime[32];
      std::snprintf(dateTime, sizeof dateTime, "%02zu.%02zu.%04zu %02zu:%02zu:00", day % 28 + 1,
                    day / 28 % 12 + 1, 2020 + day / 336, second / 3600, second / 60 % 60);
      c.dateTime = dateTime;
      c.line = "Line 1";
      c.duration = "00:01:00";
      c.number = std::to_string(89160000000 + i);
      c.extensions = std::to_string(100 + i % 50);
      c.callerId = "4951112233";
      answer.scanned.push_back(std::move(c));
    }
    return sn::Encode(answer);
  }();
  return bytes;
}

double Seconds(Steady::time_point since) {
  return std::chrono::duration<double>(Steady::now() - since).count();
}

void BM_ScanAnswerReception(benchmark::State& state) {
  const std::string& bytes = Answer();
  double reception = 0;
  double reference = 0;
  size_t rows = 0;
  for (auto _ : state) {
    auto t0 = Steady::now();
    const sn::Decoded<sn::QueryResultsPush> decoded = sn::Decode<sn::QueryResultsPush>(bytes);
    reference += Seconds(t0);
    if (!decoded.ok()) state.SkipWithError("the answer does not decode");
    benchmark::DoNotOptimize(decoded.value().scanned.data());

    t0 = Steady::now();
    sn::BufferSource source(bytes);
    sn::FieldReader reader(source);
    const std::vector<sn::console::CallRow> got = sn::console::ReceiveQueryResults(reader, {});
    reception += Seconds(t0);
    rows = got.size();
  }
  state.counters["calls"] = static_cast<double>(rows);
  state.counters["vs_decode"] = reference > 0 ? reception / reference : 0;
}
BENCHMARK(BM_ScanAnswerReception)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
