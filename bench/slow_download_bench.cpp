// A download over a slow link: a stored call of SN_BENCH_DOWNLOAD_MIB MiB (60 by default)
// fetched by the console's download core through a link that carries SN_BENCH_LINK_KBPS
// kilobytes a second (300 by default) from the real data server. Reports the bytes kept
// against the bytes stored (1.0 when the file arrived whole) and the wall time against
// size / rate (the link's own time; above 1.0 is the cost of everything else).
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "bench/bench_server.h"
#include "common/recording/recording_trailer.h"
#include "common/recording/spool_header.h"
#include "common/settings/settings_file.h"
#include "console/playback/recording_download.h"
#include "platform/tcp_server.h"
#include "server/server_app.h"

namespace {

using Steady = std::chrono::steady_clock;
namespace fs = std::filesystem;

size_t EnvOr(const char* name, size_t fallback) {
  const char* v = std::getenv(name);
  return v != nullptr && std::atoll(v) > 0 ? static_cast<size_t>(std::atoll(v)) : fallback;
}

// The slow link: what the console sends goes on at once; what the server sends is passed on
// at `rate` bytes a second, read from a small window so the server feels the pace.
class SlowLink {
 public:
  SlowLink(uint16_t serverPort, size_t rate)
      : rate_(rate), server_(Options(), [this, serverPort](sn::TcpStream& console) {
          Carry(console, serverPort);
        }) {
    server_.Start();
  }
  uint16_t port() const { return server_.port(); }

 private:
  static sn::TcpServer::Options Options() {
    sn::TcpServer::Options o;
    o.address = "127.0.0.1";
    o.deadline = sn::TcpServer::kNoDeadline;
    o.writeTimeout = std::chrono::seconds(60);
    return o;
  }
  void Carry(sn::TcpStream& console, uint16_t serverPort) {
    sn::TcpStream up = sn::TcpStream::Connect("127.0.0.1", serverPort, std::chrono::seconds(3));
    const int window = 32 * 1024;
    ::setsockopt(up.fd(), SOL_SOCKET, SO_RCVBUF, &window, sizeof window);
    char request[256];
    const ssize_t n = ::recv(console.fd(), request, sizeof request, 0);
    if (n <= 0) return;
    up.WriteAll(request, static_cast<size_t>(n));
    const auto start = Steady::now();
    size_t carried = 0;
    char chunk[8192];
    for (;;) {
      const auto due = start + std::chrono::duration_cast<Steady::duration>(
                                   std::chrono::duration<double>(double(carried) / rate_));
      std::this_thread::sleep_until(due);
      if (!up.WaitReadable(std::chrono::seconds(60))) return;
      const ssize_t got = ::recv(up.fd(), chunk, sizeof chunk, 0);
      if (got <= 0) return;  // the server closed: so does the link
      console.WriteAll(chunk, static_cast<size_t>(got));
      carried += static_cast<size_t>(got);
    }
  }
  const double rate_;
  sn::TcpServer server_;
};

void BM_SlowLinkDownload(benchmark::State& state) {
  const size_t mib = EnvOr("SN_BENCH_DOWNLOAD_MIB", 60);
  const size_t rate = EnvOr("SN_BENCH_LINK_KBPS", 300) * 1000;
  const std::string root =
      (fs::temp_directory_path() / ("sn-slow-download-" + std::to_string(::getpid()))).string();
  const std::string store = root + "/store";
  fs::create_directories(root + "/install/SNManager");
  fs::create_directories(root + "/install/SNHttpServer");
  fs::create_directories(store + "/VoiceData/20260115");
  sn::SettingsData settings;
  sn::UserData admin;
  admin.name = "admin";
  admin.password = "x";
  admin.active = true;
  settings.users.push_back(admin);
  settings.general.recFolder = store;
  std::ofstream(root + "/install/SNManager/data", std::ios::binary)
      << sn::SerializeSettings(settings);
  const size_t audio = (mib << 20) - 44 - 200;
  std::string stored =
      sn::PcmMonoHeader(static_cast<uint32_t>(36 + audio), static_cast<uint32_t>(audio));
  stored.resize(44 + audio, '\x55');
  stored += sn::RecordingTrailer(sn::BuildTagText("1", "101", ""));
  std::ofstream(store + "/VoiceData/20260115/L1100000.wav", std::ios::binary) << stored;

  sn::server::ServerApp server(sn::bench::BenchServerOptions(root + "/install/"));
  if (server.Start() != sn::server::ServerApp::StartResult::kStarted) {
    state.SkipWithError("the data server did not start");
    return;
  }
  server.state().consoles.list.Register("127.0.0.1", "admin");
  SlowLink link(server.port(), rate);
  const std::string path = root + "/got.wav";

  double kept = 0;
  double seconds = 0;
  for (auto _ : state) {
    const auto start = Steady::now();
    const sn::console::DownloadResult r = sn::console::DownloadRecording(
        "127.0.0.1", link.port(), {"L1", "15.01.2026 10 00 00"}, path);
    seconds = std::chrono::duration<double>(Steady::now() - start).count();
    std::error_code ec;
    kept = r.ok() ? double(fs::file_size(path, ec)) : 0;
    if (!r.ok()) state.SkipWithError(r.error.c_str());
  }
  state.counters["received_per_stored"] = kept / double(stored.size());
  state.counters["wall_per_link_time"] = seconds / (double(stored.size()) / double(rate));
  state.counters["wall_s"] = seconds;
  server.Stop();
  fs::remove_all(root);
}
BENCHMARK(BM_SlowLinkDownload)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
