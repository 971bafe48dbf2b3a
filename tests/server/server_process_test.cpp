// SNHttp as a real program: answered by the manager's probe, and after it was killed, the
// watchdog's marker brings its consoles back at its next start.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>

#include "common/protocol/server_probe.h"
#include "manager/server_watchdog.h"
#include "server/pushes/console_list_file.h"
#include "server_rig.h"
#include "support/loopback.h"
#include "support/service_root.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace sn::server {
namespace {

using test::FileExists;

TEST(ServerProcessTest, KilledServerComesBackWithItsConsolesOnTheWatchdogsMarker) {
  test::ServerRig rig;
  const std::string program = rig.root() + "SNHttpServer/SNHttp";
  std::filesystem::copy_file(SN_HTTP_PROGRAM, program);
  const uint16_t port = test::UnusedLoopbackPort();
  const std::vector<std::string> env = {
      std::string(kDataServerPortVariable) + "=" + std::to_string(port),
      std::string(kConsolePortVariable) + "=" + std::to_string(rig.consolePort)};
  const std::vector<ConsoleEntry> consoles = {{"127.0.0.2", "ivan"}, {"127.0.0.3", "admin"}};
  test::WriteWholeFile(rig.ondata(), EncodeConsoleList(consoles));
  test::WriteWholeFile(rig.marker(), "");

  manager::TcpServerProbe::Options o;
  o.port = port;
  manager::HttpMonTh watchdog(rig.managerDir(), SystemClock(), {},
                              std::make_unique<manager::TcpServerProbe>(o));
  pid_t server = test::SpawnChild(program, {}, env);
  ASSERT_GT(server, 0);
  ASSERT_TRUE(test::WaitUntil([&] { return manager::TcpServerProbe(o).Answered(); }));
  EXPECT_TRUE(watchdog.ProbeOnce());
  EXPECT_FALSE(FileExists(rig.marker())) << "taken by the start-up";
  EXPECT_EQ(test::ReadWholeFile(rig.ondata()), EncodeConsoleList(consoles));

  ::kill(server, SIGKILL);
  test::WaitChild(server, 5000);
  EXPECT_FALSE(watchdog.ProbeOnce());
  EXPECT_TRUE(FileExists(rig.marker()));

  server = test::SpawnChild(program, {}, env);
  ASSERT_TRUE(test::WaitUntil([&] { return manager::TcpServerProbe(o).Answered(); }));
  EXPECT_FALSE(FileExists(rig.marker()));
  EXPECT_EQ(test::ReadWholeFile(rig.ondata()), EncodeConsoleList(consoles));
  // A second server on the same root stays out and says so.
  const pid_t second = test::SpawnChild(program, {}, env);
  EXPECT_EQ(test::WaitChild(second, 10000), 1);
  ::kill(server, SIGTERM);
  EXPECT_EQ(test::WaitChild(server, 10000), 0);
}

}  // namespace
}  // namespace sn::server
