// The console's core against the real system: logged in to SNHttp, it receives a replayed
// call as "a" into its open list, downloads the call's recording and plays it.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <limits>
#include <mutex>

#include "common/protocol/server_probe.h"
#include "console/call_list.h"
#include "console/login_exchange.h"
#include "console/new_call_push.h"
#include "console/push_listener.h"
#include "console/record_requests.h"
#include "console/recording_decoder.h"
#include "console/recording_download.h"
#include "manager/server_watchdog.h"
#include "platform/processes.h"
#include "support/loopback.h"
#include "support/service_root.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace sn::test {
namespace {

namespace fs = std::filesystem;

TEST(ConsolePlaybackE2e, AReplayedCallReachesTheOpenListAndDownloadsAsStored) {
  TempDir dir;
  const std::string root = dir.path() + "/install/";
  const std::string bin = dir.path() + "/bin", replay = dir.path() + "/replay";
  fs::create_directories(bin);
  fs::create_directories(replay);
  fs::copy_file(SN_SERVICE_PROGRAM, bin + "/SNService");
  fs::copy_file(SN_MANAGER_PROGRAM, bin + "/SNManager");
  fs::copy_file(SN_HTTP_PROGRAM, bin + "/SNHttp");
  auto tool = [&](const std::string& name, const std::vector<std::string>& args) {
    std::string error;
    const int status = RunAndWait(BinaryDir() + "/" + name, args, &error);
    EXPECT_EQ(status, 0) << name << ": " << error;
    return status;
  };
  ASSERT_EQ(tool("sn-setup-root", {root, "--bin", bin}), 0);
  ASSERT_EQ(tool("sn-first-settings", {root, "--admin-password", "play-test-Pw1"}), 0);
  const std::string managerDir = root + "SNManager";
  // One VB line whose call starts once the console has logged in.
  const std::string serial = "ZOVRAK_VB100008";
  WriteWholeFile(dir / "call.txt", "line=1 start=8 length=2 tone=440\n");
  ASSERT_EQ(
      tool("sn-recorder-stream", {"--duration", "12", dir / "call.txt", replay + "/" + serial}), 0);
  ASSERT_EQ(tool("sn-device-table", {root, serial, "--name", "1=Вход 1"}), 0);

  // The console's listener, on the port the server pushes to.
  std::mutex mu;
  console::CallList list;
  list.Replace({});  // an open list, empty
  console::QueryState query;
  query.from = 0;
  query.to = std::numeric_limits<int64_t>::max();
  auto dispatch = std::make_shared<console::PushDispatch>();
  dispatch->AddAcknowledged<NewCallRecordPush>([&](NewCallRecordPush push) {
    const console::PushedCall call = console::PushedCallOf(push);
    std::lock_guard lock(mu);
    if (console::PushedCallMatches(call, query)) list.InsertPushed(call.row);
  });
  console::PushListener::Options o;
  o.port = UnusedLoopbackPort();
  console::PushListener listener(o, dispatch);
  listener.Start();

  const uint16_t serverPort = UnusedLoopbackPort();
  const pid_t service =
      SpawnChild(root + "SNService/SNService", {},
                 {"SONARO_REPLAY_DIR=" + replay,
                  std::string(kDataServerPortVariable) + "=" + std::to_string(serverPort),
                  std::string(kConsolePortVariable) + "=" + std::to_string(listener.port())});
  ASSERT_GT(service, 0);
  auto logs = [&] {
    return ReadWholeFile(managerDir + "/SNService.log") +
           ReadWholeFile(managerDir + "/SNManager.log");
  };
  manager::TcpServerProbe::Options probe;
  probe.port = serverPort;
  ASSERT_TRUE(WaitUntil([&] { return manager::TcpServerProbe(probe).Answered(); })) << logs();

  console::LoginInput login;
  login.userTyped = "Administrator";
  login.passwordTyped = "play-test-Pw1";
  login.hostTyped = "127.0.0.1";
  login.port = serverPort;
  const console::LoginResult session = console::RunLogin(login);
  ASSERT_EQ(session.outcome, console::LoginOutcome::kAccepted) << session.detail;

  const bool arrived = WaitUntil(
      [&] {
        std::lock_guard lock(mu);
        return list.size() == 1;
      },
      std::chrono::seconds(40));
  std::vector<fs::path> stored;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file() && e.path().extension() == ".wav" &&
        e.path().string().find("TempData") == std::string::npos)
      stored.push_back(e.path());
  ASSERT_TRUE(arrived) << logs();
  ASSERT_EQ(stored.size(), 1u) << logs();

  const console::CallRow row = list.row(0);
  EXPECT_EQ(row.cells[console::kColLine], "Вход 1");
  const std::string copy = dir / "rec.wav";
  const console::DownloadResult got =
      console::DownloadRecording("127.0.0.1", serverPort, console::RecordKeyOf(row), copy);
  ASSERT_TRUE(got.ok()) << got.error;
  ASSERT_EQ(kill(service, SIGTERM), 0);
  EXPECT_EQ(WaitChild(service, 40000), 0) << logs();

  EXPECT_EQ(ReadWholeFile(copy), ReadWholeFile(stored[0]));
  console::DecodedRecording played;
  ASSERT_EQ(console::DecodeRecordingFile(copy, played), "");
  EXPECT_NEAR(static_cast<double>(played.LengthMs()), 2000, 100);
}

}  // namespace
}  // namespace sn::test
