// The console's core against the real data server of an installed root: the login fills the
// session, and a replayed VA call is heard live through the console's listener, joins the
// open call list once it is stored and downloads as the stored file.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <mutex>

#include "common/audio/audio_g711.h"
#include "common/protocol/live_and_watchdog.h"
#include "common/protocol/query_results_push.h"
#include "common/protocol/server_probe.h"
#include "common/settings/language_table.h"
#include "console/calls/new_call_push.h"
#include "console/calls/query_reception.h"
#include "console/calls/record_requests.h"
#include "console/devices/live_push.h"
#include "console/fake_audio_out.h"
#include "console/playback/recording_decoder.h"
#include "console/playback/recording_download.h"
#include "console/server_requests.h"
#include "console/session/login_exchange.h"
#include "console/session/peer_check.h"
#include "manager/server_watchdog.h"
#include "platform/processes.h"
#include "replay_recorders.h"
#include "support/loopback.h"
#include "support/service_root.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"
#include "tools/first_settings.h"

namespace sn::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using console::Family;

constexpr const char* kPassword = "console-e2e-Pw1";
const std::string kSerial = "ZOVRAK_VA100001";
const std::string kLineName = "Линия 1";
constexpr int kStopBoundMs = 40000;

// An install root laid out by the installation tools, with one VA recorder whose first line
// is named; its programs take their ports from the environment.
struct InstalledRoot {
  InstalledRoot() {
    fs::create_directories(bin);
    fs::create_directories(replay);
    fs::copy_file(SN_SERVICE_PROGRAM, bin + "/SNService");
    fs::copy_file(SN_MANAGER_PROGRAM, bin + "/SNManager");
    fs::copy_file(SN_HTTP_PROGRAM, bin + "/SNHttp");
    Tool("sn-setup-root", {root, "--bin", bin});
    Tool("sn-first-settings", {root, "--admin-password", kPassword});
    Tool("sn-device-table", {root, kSerial, "--idle", "55,D5", "--name", "1=" + kLineName});
    consolePort = UnusedLoopbackPort();
    do serverPort = UnusedLoopbackPort();
    while (serverPort == consolePort);
  }
  void Tool(const std::string& name, const std::vector<std::string>& args) {
    std::string error;
    EXPECT_EQ(RunAndWait(BinaryDir() + "/" + name, args, &error), 0) << name << ": " << error;
  }
  std::vector<std::string> Environment() const {
    return {"SONARO_REPLAY_DIR=" + replay, "SONARO_REGISTRY=" + dir / "registry.conf",
            std::string(kDataServerPortVariable) + "=" + std::to_string(serverPort),
            std::string(kConsolePortVariable) + "=" + std::to_string(consolePort)};
  }
  pid_t Spawn(const std::string& program) const {
    return SpawnChild(root + program, {}, Environment());
  }
  bool ServerAnswers() const {
    manager::TcpServerProbe::Options probe;
    probe.port = serverPort;
    return WaitUntil([&] { return manager::TcpServerProbe(probe).Answered(); }, 30s);
  }
  std::string Logs() const {
    return ReadWholeFile(managerDir + "/SNService.log") +
           ReadWholeFile(managerDir + "/SNManager.log");
  }
  console::LoginInput Login(const std::string& password = kPassword) const {
    console::LoginInput in;
    in.userTyped = tools::kAdministratorName;
    in.passwordTyped = password;
    in.hostTyped = "127.0.0.1";
    in.port = serverPort;
    in.readTimeout = 30s;  // the password hash is slow under the sanitizers
    return in;
  }

  TempDir dir;
  std::string root = dir.path() + "/install/";
  std::string bin = dir.path() + "/bin";
  std::string replay = dir.path() + "/replay";
  std::string managerDir = root + "SNManager";
  uint16_t serverPort = 0;
  uint16_t consolePort = 0;
};

// Ends a child at the end of a test, also one that failed half-way.
struct Child {
  ~Child() {
    if (pid > 0) End();
  }
  int End() {
    ::kill(pid, SIGTERM);
    const int status = WaitChild(pid, kStopBoundMs);
    pid = -1;
    return status;
  }
  pid_t pid = -1;
};

TEST(ConsoleE2eTest, TheLoginFillsTheSessionFromTheInstalledServer) {
  InstalledRoot r;
  Child server{r.Spawn("SNHttpServer/SNHttp")};
  ASSERT_GT(server.pid, 0);
  ASSERT_TRUE(r.ServerAnswers());

  EXPECT_EQ(console::RunLogin(r.Login("not the password")).outcome,
            console::LoginOutcome::kRefused);
  const console::LoginResult result = console::RunLogin(r.Login());
  ASSERT_EQ(result.outcome, console::LoginOutcome::kAccepted) << result.detail;
  const console::Session& s = result.session;
  EXPECT_TRUE(s.loggedIn);
  EXPECT_TRUE(s.serverIsLocal);
  ASSERT_FALSE(s.users.empty());
  EXPECT_EQ(s.users[0].name, tools::kAdministratorName);
  EXPECT_TRUE(s.isAdmin);
  EXPECT_EQ(s.loginPassword, kPassword);  // for the change-password dialog only
  // The built-in Russian table from "Language.mdb".
  ASSERT_GE(s.currentLanguage, 0);
  EXPECT_EQ(s.languages[s.currentLanguage].name, "Русский");
  ASSERT_EQ(s.currentTexts.size(), BuiltInRussianTexts().size());
  EXPECT_EQ(s.Text(144), "Неправильное имя или пароль!");
  // The recorder of the device table: its 30 lines, the first named, and its panel.
  ASSERT_EQ(s.lineSerials.size(), 30u);
  EXPECT_EQ(s.lineSerials[0], kSerial);
  EXPECT_EQ(s.lineRows[0].name, kLineName);
  EXPECT_EQ(s.lineRows[29].port, 30);
  EXPECT_EQ(s.deviceSerials, std::vector<std::string>{kSerial});
  ASSERT_EQ(s.devicePanels.size(), 1u);
  EXPECT_EQ(s.devicePanels[0].serial, kSerial);
  // The new installation's settings.
  EXPECT_EQ(s.recFolder, r.managerDir);
  EXPECT_TRUE(s.useDb);
  EXPECT_EQ(server.End(), 0);
}

// A console core as SNConsole runs it, without windows: the listener acknowledges every push,
// keeps the answer of its query as the open list and puts pushed calls into it, and plays
// live audio into a fake device.
class ConsoleCore {
 public:
  explicit ConsoleCore(uint16_t port) {
    auto dispatch = std::make_shared<console::PushDispatch>();
    dispatch->AddAcknowledged<RecordingStartedPush>([](RecordingStartedPush) {});
    dispatch->AddAcknowledged<RecordingFinishedPush>([](RecordingFinishedPush) {});
    dispatch->AddAcknowledged<DeviceStatusPush>([](DeviceStatusPush) {});
    dispatch->AddAcknowledged<LineCallInfoPush>([](LineCallInfoPush) {});
    dispatch->AddAcknowledged<NewCallRecordPush>([this](NewCallRecordPush push) {
      std::lock_guard lock(mu_);
      if (listShown_) console::AddPushedCall(list_, query_, push);
    });
    dispatch->Add(QueryResultsPush::kLetter, [this](TcpStream& connection) {
      StreamSource source(connection);
      FieldReader reader(source);
      std::vector<console::CallRow> rows = console::ReceiveQueryResults(reader, {});
      std::lock_guard lock(mu_);
      list_.Replace(std::move(rows));
      query_.pending = false;
      listShown_ = true;
    });
    console::AddLiveAudio(*dispatch, player);
    console::PushListener::Options o;
    o.port = port;
    o.peerAllowed = [](const std::string& peer) {
      return console::IsServerPeer(peer, console::Ipv4AddressesOf("127.0.0.1"), true);
    };
    listener_ = std::make_unique<console::PushListener>(o, dispatch);
    listener_->Start();
  }
  ~ConsoleCore() {
    player.Terminate();
    listener_.reset();
  }

  // "d" for every call; the answer comes to the listener.
  void OpenList(const console::ServerAddress& to) {
    console::QuerySelection all;
    all.fromOn = all.toOn = false;
    const QueryCallsRequest request = console::QueryRequestOf(all);
    {
      std::lock_guard lock(mu_);
      query_ = console::QueryStateOf(all, request, {});
      query_.pending = true;
    }
    console::SendRequest(to, request);
  }
  bool listShown() {
    std::lock_guard lock(mu_);
    return listShown_;
  }
  std::vector<console::CallRow> rows() {
    std::lock_guard lock(mu_);
    return list_.rows();
  }

  FakeAudioOut sink;
  console::LivePlayer player{sink};

 private:
  std::mutex mu_;
  console::CallList list_;
  console::QueryState query_;
  bool listShown_ = false;
  std::unique_ptr<console::PushListener> listener_;
};

// The audio of a stored recording: the bytes of its "data" chunk.
std::string WavData(const std::string& file) {
  for (size_t at = 12; at + 8 <= file.size();) {
    const uint32_t size = Le32At(file, at + 4);
    if (file.compare(at, 4, "data") == 0) return file.substr(at + 8, size);
    at += 8 + size + (size & 1);
  }
  return {};
}

// The A-law bytes a live block was decoded from (A-law decodes without loss of the code).
std::string AlawOf(const std::string& pcm) {
  std::string codes(pcm.size() / 2, '\0');
  for (size_t i = 0; i < codes.size(); ++i)
    codes[i] = static_cast<char>(LinearToAlaw(static_cast<int16_t>(Le16At(pcm, 2 * i))));
  return codes;
}

TEST(ConsoleE2eTest, AReplayedCallIsHeardLiveJoinsTheOpenListAndDownloadsWhole) {
  InstalledRoot r;
  // The recorder is plugged in only once the console listens, so its call cannot end first.
  WriteWholeFile(r.dir / "call.txt", "line=1 start=0.5 length=6 tone=440\n");
  r.Tool("sn-recorder-stream",
         {"--serial", kSerial, "--duration", "9", r.dir / "call.txt", r.dir / "stream"});

  ConsoleCore console(r.consolePort);
  Child service{r.Spawn("SNService/SNService")};
  ASSERT_GT(service.pid, 0);
  ASSERT_TRUE(r.ServerAnswers()) << r.Logs();
  const console::LoginResult login = console::RunLogin(r.Login());
  ASSERT_EQ(login.outcome, console::LoginOutcome::kAccepted) << login.detail;
  const console::ServerAddress to{"127.0.0.1", r.serverPort, 3s, 10s};
  console.OpenList(to);
  ASSERT_TRUE(WaitUntil([&] { return console.listShown(); }, 30s)) << r.Logs();
  EXPECT_TRUE(console.rows().empty());

  console.player.Start(Family::kVa);
  console::SendRequest(to, ListenRequest{kSerial, "1"});
  fs::rename(r.dir / "stream", r.replay + "/" + kSerial);

  const bool heard = console.sink.WaitForBlocks(2, 60s);
  console.player.Stop();
  EXPECT_NO_THROW(console::AskServer<StopListenReply>(to, StopListenRequest{}));
  EXPECT_TRUE(heard) << r.Logs();
  const bool listed = WaitUntil([&] { return console.rows().size() == 1; }, 60s);
  std::string downloadError = "not listed";
  const std::string downloaded = r.dir / "downloaded.wav";
  if (listed) {
    // The pushed row names the call as the list shows it; "i" brings the stored file.
    downloadError = console::DownloadRecording("127.0.0.1", r.serverPort,
                                               console::RecordKeyOf(console.rows()[0]), downloaded)
                        .error;
  }
  EXPECT_EQ(service.End(), 0) << r.Logs();
  ASSERT_TRUE(listed) << r.Logs();

  const console::CallRow call = console.rows()[0];
  EXPECT_EQ(call.cells[console::kColLine], kLineName);
  std::vector<std::string> stored;
  for (const auto& e : fs::recursive_directory_iterator(r.managerDir + "/VoiceData"))
    if (e.is_regular_file()) stored.push_back(e.path());
  ASSERT_EQ(stored.size(), 1u);
  const std::string storedBytes = ReadWholeFile(stored[0]);
  EXPECT_EQ(downloadError, "");
  EXPECT_TRUE(ReadWholeFile(downloaded) == storedBytes) << "the download is not the stored file";
  const std::string audio = WavData(storedBytes);
  ASSERT_FALSE(audio.empty());
  // The built-in player decodes the download.
  console::DecodedRecording played;
  EXPECT_EQ(console::DecodeRecordingFile(downloaded, played), "");
  EXPECT_GT(played.frames(), 0u);

  // Every block heard is one second of the stored call, decoded to 16-bit stereo.
  ASSERT_TRUE(heard);
  const std::vector<std::string> blocks = console.sink.Blocks();
  EXPECT_EQ(console.sink.formats.at(0), console::LiveFormatOf(Family::kVa));
  for (size_t b = 0; b < blocks.size(); ++b) {
    ASSERT_EQ(blocks[b].size(), 32000u) << b;
    const size_t at = audio.find(AlawOf(blocks[b]));
    ASSERT_NE(at, std::string::npos) << "block " << b << " is not of the recording";
    EXPECT_EQ(console::DecodeLiveBlock(Family::kVa, audio.substr(at, 16000)), blocks[b]) << b;
  }
}

}  // namespace
}  // namespace sn::test
