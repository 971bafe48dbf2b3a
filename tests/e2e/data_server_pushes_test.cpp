// The data server beside the service and the manager: the service starts it again when it
// ended, and a replayed call reaches a console as "b" when its recording starts, "d" when it
// ends and "a" once it is stored.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>

#include "common/protocol/message_codec.h"
#include "common/protocol/pushes.h"
#include "common/protocol/server_probe.h"
#include "manager/server_watchdog.h"
#include "platform/database.h"
#include "platform/processes.h"
#include "server/pushes/console_list_file.h"
#include "support/console_listener.h"
#include "support/loopback.h"
#include "support/service_root.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"
#include "tools/first_settings.h"

namespace sn::test {
namespace {

namespace fs = std::filesystem;
constexpr int kStopBoundMs = 40000;

struct Row {
  std::string co, date, time, length, ext, number, callerId;
};

TEST(DataServerPushesTest, KilledServerComesBackWithItsConsolesAndPushesTheReplayedCall) {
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
  ASSERT_EQ(tool("sn-first-settings", {root, "--admin-password", "push-test-Pw1"}), 0);
  const std::string managerDir = root + "SNManager";
  // One VB line with a call that starts once the data server is back.
  const std::string serial = "ZOVRAK_VB100007";
  WriteWholeFile(dir / "call.txt", "line=2 start=9 length=1.5 tone=440\n");
  ASSERT_EQ(
      tool("sn-recorder-stream", {"--duration", "12", dir / "call.txt", replay + "/" + serial}), 0);
  ASSERT_EQ(tool("sn-device-table", {root, serial, "--name", "2=Вход 2"}), 0);

  const uint16_t consolePort = UnusedPortOn({"127.0.0.2"});
  const uint16_t serverPort = UnusedLoopbackPort();
  ConsoleListener console("127.0.0.2", consolePort);
  const pid_t service =
      SpawnChild(root + "SNService/SNService", {},
                 {"SONARO_REPLAY_DIR=" + replay,
                  std::string(kDataServerPortVariable) + "=" + std::to_string(serverPort),
                  std::string(kConsolePortVariable) + "=" + std::to_string(consolePort)});
  ASSERT_GT(service, 0);
  auto logs = [&] {
    return ReadWholeFile(managerDir + "/SNService.log") +
           ReadWholeFile(managerDir + "/SNManager.log");
  };
  manager::TcpServerProbe::Options probe;
  probe.port = serverPort;
  ASSERT_TRUE(WaitUntil([&] { return manager::TcpServerProbe(probe).Answered(); })) << logs();
  const std::vector<pid_t> first = SystemProcesses().FindByExecutableUnder(root, "SNHttp");
  ASSERT_EQ(first.size(), 1u);

  // The console was registered with the server that dies (login lands later), and the
  // watchdog marked the server for a restart.
  WriteWholeFile(managerDir + "/ondata",
                 server::EncodeConsoleList({{"127.0.0.2", tools::kAdministratorName}}));
  WriteWholeFile(managerDir + "/restart", "");
  ASSERT_EQ(kill(first[0], SIGKILL), 0);
  ASSERT_TRUE(WaitUntil([&] {
    const std::vector<pid_t> now = SystemProcesses().FindByExecutableUnder(root, "SNHttp");
    return now.size() == 1 && now[0] != first[0] && !FileExists(managerDir + "/restart");
  })) << logs();
  EXPECT_NE(logs().find("SNHttp завершилась: запускается снова"), std::string::npos) << logs();
  EXPECT_EQ(ReadWholeFile(managerDir + "/ondata"),
            server::EncodeConsoleList({{"127.0.0.2", tools::kAdministratorName}}));

  // The notice goes out before the row is inserted: both are waited for.
  std::vector<Row> rows;
  auto readRows = [&] {
    rows.clear();
    try {
      Database db = Database::Open(managerDir + "/Records.mdb");
      Statement select =
          db.Prepare("SELECT CO, DATE, TIME, LENGTH, EXT, NUMBER, CALLERID FROM calls");
      while (select.Step())
        rows.push_back({select.ColumnText(0), select.ColumnText(1), select.ColumnText(2),
                        select.ColumnText(3), select.ColumnText(4), select.ColumnText(5),
                        select.ColumnText(6)});
    } catch (const DatabaseError&) {
      rows.clear();  // busy: asked again
    }
    return !rows.empty();
  };
  const bool pushed = WaitUntil([&] { return !console.FieldsOf('a').empty() && readRows(); },
                                std::chrono::seconds(40));
  ASSERT_EQ(kill(service, SIGTERM), 0);
  EXPECT_EQ(WaitChild(service, kStopBoundMs), 0) << logs();
  ASSERT_TRUE(pushed) << logs();

  const std::vector<ConsoleListener::Push> pushes = console.Pushes();
  std::string letters;
  for (const auto& p : pushes)
    if (p.letter != 'h') letters += p.letter;
  EXPECT_EQ(letters, "bda");
  const RecordingEventPush event{serial, "2"};
  EXPECT_EQ(console.FieldsOf('b'), std::vector<std::string>{Encode(event)});
  EXPECT_EQ(console.FieldsOf('d'), std::vector<std::string>{Encode(event)});

  ASSERT_EQ(rows.size(), 1u);
  const Row& row = rows[0];
  const Decoded<NewCallRecordPush> a = Decode<NewCallRecordPush>(console.FieldsOf('a')[0]);
  ASSERT_TRUE(a.ok());
  EXPECT_EQ(a->serial, serial);
  EXPECT_EQ(a->channel, "02");
  EXPECT_EQ(a->lineName, row.co);
  ASSERT_EQ(row.date.size(), 8u);
  EXPECT_EQ(a->dateTime, row.date.substr(6, 2) + "." + row.date.substr(4, 2) + "." +
                             row.date.substr(0, 4) + " " + row.time.substr(0, 2) + " " +
                             row.time.substr(3, 2) + " " + row.time.substr(6, 2));
  std::string length = row.length;
  std::replace(length.begin(), length.end(), ':', ' ');
  EXPECT_EQ(a->duration, length);
  EXPECT_EQ(a->number, row.number);
  EXPECT_EQ(a->callerId, row.callerId);
  const std::string ext = row.ext == " " ? "" : row.ext;
  EXPECT_EQ(a->extensions, ext);
  EXPECT_EQ(a->partIndex, 0);
}

}  // namespace
}  // namespace sn::test
