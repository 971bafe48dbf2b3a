// Live listening end to end: a VA recorder's stream, delivered at its real rate, through the
// real VA reader into the spool, the data server's spool watcher and one console's session,
// to the "e" stream of a console's listener. For every whole block it measures the latency
// of the block's newest audio, from when the recorder delivered it to when the block arrived
// (taking the recording to start with the call, which can only overstate it), and reports
// the worst as a ratio to the 1.2 s bound and to the reader's own share (the flush of that
// audio into the spool, watched in the same run).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "common/protocol/command_field.h"
#include "platform/folder_watcher.h"
#include "platform/tcp_server.h"
#include "server/server_app.h"
#include "service/va_reader.h"
#include "tools/call_script.h"

namespace {

using Steady = std::chrono::steady_clock;
namespace fs = std::filesystem;

const std::string kSerial = "ZOVRAK_VA100001";
constexpr double kCallStart = 0.5;  // seconds into the stream
constexpr int kCallSeconds = 6;
constexpr size_t kBlock = 16000;  // one second of VA audio
constexpr double kBoundSeconds = 1.2;

// The recorder: the generated stream, no byte before its time.
class PacedPort : public sn::RecorderPort {
 public:
  explicit PacedPort(std::vector<uint8_t> stream, uint64_t bytesPerSecond)
      : stream_(std::move(stream)), rate_(bytesPerSecond) {}
  bool SetTimeouts(int, int) override { return true; }
  bool SetDataCharacteristics(int, int, int) override { return true; }
  bool SetBaudRate(int) override { return true; }
  sn::ReadResult Read(uint8_t* buffer, size_t length) override {
    if (sent_ == 0 && !started_) {
      start = Steady::now();
      started_ = true;
    }
    if (sent_ >= stream_.size()) return {sn::kReadIoError, 0};
    uint64_t due = 0;
    for (;;) {
      const double elapsed = std::chrono::duration<double>(Steady::now() - start).count();
      due = std::min<uint64_t>(stream_.size(), static_cast<uint64_t>(elapsed * rate_));
      if (due > sent_) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const size_t n = static_cast<size_t>(std::min<uint64_t>(length, due - sent_));
    std::copy_n(stream_.begin() + static_cast<ptrdiff_t>(sent_), n, buffer);
    sent_ += n;
    return {sn::kReadOk, n};
  }
  bool Reset() override { return true; }
  bool Close() override { return true; }
  Steady::time_point start;

 private:
  std::vector<uint8_t> stream_;
  uint64_t rate_;
  uint64_t sent_ = 0;
  bool started_ = false;
};

// The console's listener: the arrival of every whole block of its "e" stream.
class Listener {
 public:
  Listener()
      : server_(Options(), [this](sn::TcpStream& c) {
          if (sn::ReceiveCommandField(c) != 'e') return;
          std::vector<char> block(kBlock);
          try {
            for (;;) {
              c.ReadExactly(block.data(), block.size());
              std::lock_guard lock(mu_);
              arrivals_.push_back(Steady::now());
            }
          } catch (const sn::TcpError&) {
          }
        }) {
    server_.Start();
  }
  uint16_t port() const { return server_.port(); }
  std::vector<Steady::time_point> arrivals() {
    std::lock_guard lock(mu_);
    return arrivals_;
  }

 private:
  static sn::TcpServer::Options Options() {
    sn::TcpServer::Options o;
    o.address = "127.0.0.1";
    o.deadline = std::chrono::minutes(5);
    o.readTimeout = std::chrono::minutes(1);
    return o;
  }
  std::mutex mu_;
  std::vector<Steady::time_point> arrivals_;
  sn::TcpServer server_;
};

struct Run {
  double worst = 0;       // end to end, seconds
  double worstSpool = 0;  // recorder to spool, seconds
  int blocks = 0;
};

Run RunOnce(benchmark::State& state) {
  std::string error;
  const auto script =
      sn::tools::ParseCallScript("line=1 start=" + std::to_string(kCallStart) +
                                     " length=" + std::to_string(kCallSeconds) + " tone=440\n",
                                 "", &error);
  sn::tools::GeneratorOptions g;
  g.durationFrames = (kCallSeconds + 2) * sn::tools::kFramesPerSecond;
  auto generator =
      script ? sn::tools::MakeStreamGenerator(sn::Family::kVA, *script, g, &error) : nullptr;
  if (!generator) {
    state.SkipWithError(error.c_str());
    return {};
  }
  std::vector<uint8_t> stream(generator->totalBytes());
  generator->Read(stream.data(), stream.size());

  const std::string managerFolder = sn::bench::MakeBenchRoot(sn::Family::kVA, kSerial);
  const std::string root = managerFolder + "-root/";
  fs::create_directories(root);
  fs::rename(managerFolder, root + "SNManager");
  const std::string spool = root + "SNManager/TempData";

  Listener console;
  sn::server::ServerApp::Options o;
  o.installRoot = root;
  o.ownFolder = root;
  o.port = 0;
  o.consolePort = console.port();
  o.listener.address = "127.0.0.1";
  sn::server::ServerApp server(o);
  server.Start();
  server.state().live.listening.Listen("127.0.0.1", {kSerial, "1"});

  // When the reader's flushes reach the spool, by size.
  std::mutex mu;
  std::vector<std::pair<uint64_t, Steady::time_point>> flushes;
  auto watcher = sn::WatchFolder(spool);
  std::jthread watch([&](std::stop_token stop) {
    watcher->Run(stop, [&](const sn::FolderEvent& e) {
      if (e.kind != sn::FolderEventKind::kModified || e.name[0] != '3') return;
      std::error_code ec;
      const uint64_t size = fs::file_size(spool + "/" + e.name, ec);
      std::lock_guard lock(mu);
      if (!ec) flushes.emplace_back(size, Steady::now());
    });
  });

  sn::bench::GoneHost host;
  auto port = std::make_unique<PacedPort>(std::move(stream), generator->bytesPerSecond());
  PacedPort* paced = port.get();
  Steady::time_point start;
  {
    sn::service::VaReader reader(sn::service::ReaderConfig{
        root + "SNManager", kSerial, std::move(port), &sn::SystemClock(), &host});
    reader.Run({});
    start = paced->start;  // the reader owns the port: read it before the reader goes
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the last block's way
  watch.request_stop();
  watch.join();

  // Block k holds the audio up to one second after (k+1) seconds of the call.
  Run run;
  const std::vector<Steady::time_point> arrivals = console.arrivals();
  for (size_t k = 0; k < arrivals.size() && k + 1 <= kCallSeconds; ++k) {
    const auto delivered = start + std::chrono::duration_cast<Steady::duration>(
                                       std::chrono::duration<double>(kCallStart + double(k + 1)));
    run.worst = std::max(run.worst, std::chrono::duration<double>(arrivals[k] - delivered).count());
    ++run.blocks;
    const uint64_t size = 46 + kBlock * (k + 1);
    std::lock_guard lock(mu);
    for (const auto& [s, t] : flushes)
      if (s >= size) {
        run.worstSpool =
            std::max(run.worstSpool, std::chrono::duration<double>(t - delivered).count());
        break;
      }
  }
  server.Stop();
  fs::remove_all(root);
  return run;
}

void BM_LiveListeningLatency(benchmark::State& state) {
  Run run;
  for (auto _ : state) run = RunOnce(state);
  if (run.blocks == 0) {
    state.SkipWithError("no block reached the console");
    return;
  }
  state.counters["blocks"] = run.blocks;
  state.counters["worst_latency_s"] = run.worst;
  state.counters["worst_per_bound"] = run.worst / kBoundSeconds;  // below 1: within 1.2 s
  state.counters["worst_per_spool"] = run.worst / std::max(1e-3, run.worstSpool);
}

}  // namespace

BENCHMARK(BM_LiveListeningLatency)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK_MAIN();
