// The whole system over a long run, for memory that grows: SNService on replayed recorders
// (one VA recorder, 30 lines, about two calls a second, in real time through FIFOs) with its
// manager and data server, and scripted consoles that log in, query every call, download one,
// write its comment and listen to a line, again and again. Printed: each program's resident
// memory at the start, every minute and at the end, and its growth over the last 20 minutes
// (over the last two thirds of a shorter run); the target is under 5 MB.
//   system_soak_bench [--minutes N] [--consoles N]   (default 30 minutes, 20 consoles)
// The programs are taken from the bin folder beside this program's folder (an optimised
// build). The consoles all log in from 127.0.0.1 and share one listener on the console port,
// since the server tells consoles apart by address.
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "common/protocol/byte_source.h"
#include "common/protocol/live_and_watchdog.h"
#include "common/protocol/pushes.h"
#include "common/protocol/query_results_push.h"
#include "common/protocol/server_probe.h"
#include "console/calls/query_reception.h"
#include "console/calls/record_requests.h"
#include "console/playback/recording_download.h"
#include "console/push_listener.h"
#include "console/server_requests.h"
#include "console/session/login_exchange.h"
#include "platform/processes.h"
#include "platform/tcp_server.h"
#include "tools/first_settings.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Steady = std::chrono::steady_clock;
using namespace std::chrono_literals;

const std::string kSerial = "ZOVRAK_VA100001";
constexpr const char* kPassword = "soak-Pw-2027";
constexpr int kLines = 30;
const char* const kPrograms[] = {"SNService", "SNManager", "SNHttp"};

std::atomic<bool> stopping{false};

pid_t Spawn(const std::string& program, const std::vector<std::string>& args,
            const std::vector<std::string>& extraEnv) {
  std::vector<std::string> all = {program};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env(extraEnv);
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawn(&pid, program.c_str(), &fa, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  return pid;
}

// A port of 127.0.0.1 that nothing listens on now.
uint16_t FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof a;
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
  ::close(fd);
  return ntohs(a.sin_port);
}

bool Tool(const std::string& bin, const std::string& name, const std::vector<std::string>& args) {
  std::string error;
  if (sn::RunAndWait(bin + "/" + name, args, &error) == 0) return true;
  std::fprintf(stderr, "system_soak_bench: %s failed: %s\n", name.c_str(), error.c_str());
  return false;
}

// Resident memory of the newest running process of each program under the root, in MB.
std::map<std::string, double> ResidentMb(const std::string& root) {
  std::map<std::string, double> mb;
  for (const char* program : kPrograms) {
    for (pid_t pid : sn::SystemProcesses().FindByExecutableUnder(root, program)) {
      std::ifstream status("/proc/" + std::to_string(pid) + "/status");
      for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) mb[program] = std::atof(line.c_str() + 6) / 1024.0;
    }
  }
  return mb;
}

// A two-minute pattern: each line a 12 s call every 15 s, staggered, so about two calls end
// every second; tones on most lines, digits on every third.
std::string CallScript() {
  std::string script;
  for (int n = 1; n <= kLines; ++n)
    for (int k = 0; k < 8; ++k) {
      const double start = k * 15 + (n % 15) * 0.9;
      script += "line=" + std::to_string(n) + " start=" + std::to_string(start) + " length=12 " +
                (n % 3 ? "tone=" + std::to_string(300 + 37 * n) : std::string("dtmf=0123456789")) +
                "\n";
    }
  return script;
}

// What the consoles share: the listener on the console port and the newest call list.
class ConsoleSide {
 public:
  explicit ConsoleSide(uint16_t port) {
    auto dispatch = std::make_shared<sn::console::PushDispatch>();
    dispatch->AddAcknowledged<sn::RecordingStartedPush>([](sn::RecordingStartedPush) {});
    dispatch->AddAcknowledged<sn::RecordingFinishedPush>([](sn::RecordingFinishedPush) {});
    dispatch->AddAcknowledged<sn::DeviceStatusPush>([](sn::DeviceStatusPush) {});
    dispatch->AddAcknowledged<sn::LineCallInfoPush>([](sn::LineCallInfoPush) {});
    dispatch->AddAcknowledged<sn::NewCallRecordPush>([](sn::NewCallRecordPush) {});
    dispatch->Add(sn::QueryResultsPush::kLetter, [this](sn::TcpStream& connection) {
      sn::StreamSource source(connection);
      sn::FieldReader reader(source);
      std::vector<sn::console::CallRow> rows = sn::console::ReceiveQueryResults(reader, {});
      std::lock_guard lock(mu_);
      if (!rows.empty()) rows_ = std::move(rows);
      ++answers_;
    });
    // Live audio: read and dropped, block by block, until the server ends the stream.
    dispatch->AddStream(sn::kLiveAudioPushLetter, [](sn::TcpStream& connection) {
      std::vector<char> block(sn::LiveAudioBlockSize(kSerial));
      try {
        for (;;) connection.ReadExactly(block.data(), block.size());
      } catch (const sn::TcpError&) {
      }
    });
    sn::console::PushListener::Options o;
    o.port = port;
    listener_ = std::make_unique<sn::console::PushListener>(o, dispatch);
    listener_->Start();
  }
  std::optional<sn::console::CallRow> AnyRow(std::mt19937& random) {
    std::lock_guard lock(mu_);
    if (rows_.empty()) return std::nullopt;
    return rows_[std::uniform_int_distribution<size_t>(0, rows_.size() - 1)(random)];
  }
  long answers() {
    std::lock_guard lock(mu_);
    return answers_;
  }

 private:
  std::mutex mu_;
  std::vector<sn::console::CallRow> rows_;
  long answers_ = 0;
  std::unique_ptr<sn::console::PushListener> listener_;
};

struct Counts {
  std::atomic<long> logins{0}, queries{0}, downloads{0}, comments{0}, listens{0}, failures{0};
};

void Pause(std::chrono::milliseconds d) {
  for (auto end = Steady::now() + d; !stopping && Steady::now() < end;)
    std::this_thread::sleep_for(std::min<Steady::duration>(100ms, end - Steady::now()));
}

// One operator's day, compressed: log in, then query, download, comment and listen in turns.
void Operator(int index, uint16_t serverPort, ConsoleSide& side, const std::string& scratch,
              Counts& counts) {
  std::mt19937 random(static_cast<unsigned>(index) * 7919u + 1);
  const sn::console::ServerAddress to{"127.0.0.1", serverPort, 3s, 30s};
  Pause(std::chrono::milliseconds(300 * index));  // not all at once
  for (int round = 0; !stopping; ++round) {
    try {
      if (round % 10 == 0) {
        sn::console::LoginInput in;
        in.userTyped = sn::tools::kAdministratorName;
        in.passwordTyped = kPassword;
        in.hostTyped = "127.0.0.1";
        in.port = serverPort;
        in.readTimeout = 30s;
        const auto login = sn::console::RunLogin(in);
        (login.outcome == sn::console::LoginOutcome::kAccepted ? counts.logins : counts.failures)++;
      }
      sn::console::QuerySelection all;
      all.fromOn = all.toOn = false;
      sn::console::SendRequest(to, sn::console::QueryRequestOf(all));
      ++counts.queries;
      Pause(1s);
      if (auto row = side.AnyRow(random)) {
        const std::string path = scratch + "/download-" + std::to_string(index) + ".wav";
        (sn::console::DownloadRecording("127.0.0.1", serverPort, sn::console::RecordKeyOf(*row),
                                        path)
                 .ok()
             ? counts.downloads
             : counts.failures)++;
        std::error_code ec;
        fs::remove(path, ec);
        row->cells[sn::console::kColComment] = "soak " + std::to_string(round);
        sn::console::SendRequest(to, sn::console::CommentRequestOf(*row));
        ++counts.comments;
      }
      if (round % 3 == index % 3) {
        sn::console::SendRequest(to,
                                 sn::ListenRequest{kSerial, std::to_string(1 + random() % kLines)});
        ++counts.listens;
        Pause(3s);
        sn::console::AskServer<sn::StopListenReply>(to, sn::StopListenRequest{});
      }
    } catch (const std::exception&) {
      ++counts.failures;
    }
    Pause(std::chrono::milliseconds(2000 + random() % 3000));
  }
}

void PrintRow(const std::string& when, const std::map<std::string, double>& mb) {
  std::printf("%-10s", when.c_str());
  for (const char* p : kPrograms) {
    auto it = mb.find(p);
    if (it == mb.end())
      std::printf("  %s      -", p);
    else
      std::printf("  %s %6.1f MB", p, it->second);
  }
  std::printf("\n");
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  int minutes = 30, consoles = 20;
  for (int i = 1; i < argc; i += 2) {
    const std::string flag = argv[i];
    const int value = i + 1 < argc ? std::atoi(argv[i + 1]) : 0;
    if ((flag != "--minutes" && flag != "--consoles") || value < 1) {
      std::fprintf(stderr, "usage: system_soak_bench [--minutes N] [--consoles N] (N from 1)\n");
      return 2;
    }
    (flag == "--minutes" ? minutes : consoles) = value;
  }

  const std::string bin = fs::canonical("/proc/self/exe").parent_path().parent_path() / "bin";
  std::string dir = (fs::temp_directory_path() / "sn-soak-XXXXXX").string();
  if (!mkdtemp(dir.data())) return 1;
  const std::string root = dir + "/install/", replay = dir + "/replay", scratch = dir + "/scratch";
  fs::create_directories(replay);
  fs::create_directories(scratch);
  std::vector<std::string> names;
  for (int n = 1; n <= kLines; ++n)
    names.insert(names.end(), {"--name", std::to_string(n) + "=Линия " + std::to_string(n)});
  names.insert(names.end(), {"--idle", "55,D5"});
  std::vector<std::string> tableArgs = {root, kSerial};
  tableArgs.insert(tableArgs.end(), names.begin(), names.end());
  std::ofstream(dir + "/calls.txt") << CallScript();
  const std::string fifo = replay + "/" + kSerial;
  if (!Tool(bin, "sn-setup-root", {root, "--bin", bin}) ||
      !Tool(bin, "sn-first-settings", {root, "--admin-password", kPassword}) ||
      !Tool(bin, "sn-device-table", tableArgs) || mkfifo(fifo.c_str(), 0600) != 0) {
    fs::remove_all(dir);
    return 1;
  }

  const uint16_t serverPort = FreePort();
  uint16_t consolePort = FreePort();
  while (consolePort == serverPort) consolePort = FreePort();
  const std::vector<std::string> env = {
      "SONARO_REPLAY_DIR=" + replay, "SONARO_REGISTRY=" + dir + "/registry.conf",
      std::string(sn::kDataServerPortVariable) + "=" + std::to_string(serverPort),
      std::string(sn::kConsolePortVariable) + "=" + std::to_string(consolePort)};
  const pid_t writer = Spawn(bin + "/sn-recorder-stream", {"--loop", dir + "/calls.txt", fifo}, {});
  const pid_t service = Spawn(root + "SNService/SNService", {}, env);
  if (writer < 0 || service < 0) {
    std::fprintf(stderr, "system_soak_bench: the recorder stream or SNService did not start\n");
    for (const pid_t pid : {writer, service})
      if (pid > 0) {
        ::kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
      }
    fs::remove_all(dir);
    return 1;
  }

  Counts counts;
  std::vector<std::map<std::string, double>> samples;
  {
    ConsoleSide side(consolePort);
    std::this_thread::sleep_for(10s);  // the companions start and the server listens
    samples.push_back(ResidentMb(root));
    std::printf("system soak: %d minutes, %d consoles\n", minutes, consoles);
    PrintRow("start", samples.back());
    std::vector<std::jthread> operators;
    for (int i = 0; i < consoles; ++i)
      operators.emplace_back(Operator, i, serverPort, std::ref(side), scratch, std::ref(counts));
    for (int m = 1; m <= minutes; ++m) {
      std::this_thread::sleep_for(60s);
      samples.push_back(ResidentMb(root));
      PrintRow("minute " + std::to_string(m), samples.back());
    }
    stopping = true;
  }
  PrintRow("end", samples.back());
  const size_t span = std::min<size_t>(20, std::max<size_t>(1, samples.size() * 2 / 3));
  const auto& from = samples[samples.size() - 1 - span];
  std::printf("growth over the last %zu minutes:", span);
  for (const char* p : kPrograms)
    if (from.count(p) && samples.back().count(p))
      std::printf("  %s %+.1f MB", p, samples.back().at(p) - from.at(p));
  std::printf("  (target under 5 MB each)\n");
  std::printf(
      "work done: %ld logins, %ld queries, %ld downloads, %ld comments, %ld listens, %ld "
      "failures\n",
      counts.logins.load(), counts.queries.load(), counts.downloads.load(), counts.comments.load(),
      counts.listens.load(), counts.failures.load());

  ::kill(service, SIGTERM);
  int status = 0;
  waitpid(service, &status, 0);
  ::kill(writer, SIGTERM);
  waitpid(writer, &status, 0);
  fs::remove_all(dir);
  return 0;
}
