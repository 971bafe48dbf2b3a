#include "server/server_app.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>

#include "common/settings/settings_file.h"
#include "manager/server_watchdog.h"
#include "noting_processes.h"
#include "server_rig.h"
#include "support/temp_dir.h"

namespace sn::server {
namespace {

using test::Command;
using test::FileExists;
using test::ReadWholeFile;
using test::WriteWholeFile;

const std::vector<ConsoleEntry> kTwo = {{"127.0.0.2", "ivan"}, {"127.0.0.3", "Ольга"}};

std::vector<ConsoleEntry> Listed(ServerState& state) {
  return state.consoles.list.Snapshot().value();
}

TEST(ServerStartTest, RestartMarkerRestoresTheConsoleListFromOndata) {
  struct Case {
    const char* what;
    bool marker;
    std::optional<std::string> ondata;
    std::vector<ConsoleEntry> restored;
    bool logged;
    bool pipe = false;  // a pipe stands under the list's name
  };
  const std::string two = EncodeConsoleList(kTwo);
  const Case cases[] = {
      {"two entries", true, two, kTwo, false},
      {"cut in the second entry", true, two.substr(0, two.size() - 2), {}, true},
      {"no file", true, std::nullopt, {}, false},
      {"stale file without the marker", false, two, {}, false},
      {"a pipe, not waited on", true, std::nullopt, {}, false, true},
  };
  for (const Case& c : cases) {
    test::ServerRig rig;
    if (c.marker) WriteWholeFile(rig.marker(), "");
    if (c.ondata) WriteWholeFile(rig.ondata(), *c.ondata);
    if (c.pipe) {
      ASSERT_EQ(::mkfifo(rig.ondata().c_str(), 0644), 0);
    }
    ASSERT_EQ(rig.Start(), ServerApp::StartResult::kStarted) << c.what;
    EXPECT_EQ(Listed(rig.state()), c.restored) << c.what;
    EXPECT_FALSE(FileExists(rig.marker())) << c.what;
    // The file follows the list from the start; a pipe stays until the list is next written.
    if (c.restored.empty())
      EXPECT_EQ(FileExists(rig.ondata()), c.pipe) << c.what;
    else
      EXPECT_EQ(ReadWholeFile(rig.ondata()), EncodeConsoleList(c.restored)) << c.what;
    const bool logged =
        FileExists(rig.managerDir() + "/SNService.log") &&
        ReadWholeFile(rig.managerDir() + "/SNService.log").find("ondata") != std::string::npos;
    EXPECT_EQ(logged, c.logged) << c.what;
  }
}

TEST(ServerStartTest, LeaveRemovesTheCallersEntryAndRewritesOndata) {
  test::ServerRig rig;
  WriteWholeFile(rig.marker(), "");
  WriteWholeFile(rig.ondata(), EncodeConsoleList(kTwo));
  ASSERT_EQ(rig.Start(), ServerApp::StartResult::kStarted);

  EXPECT_EQ(rig.Request("127.0.0.5", Command('j')), "");  // not listed: nothing removed
  EXPECT_EQ(Listed(rig.state()), kTwo);
  EXPECT_EQ(rig.Request("127.0.0.2", Command('j')), "");
  EXPECT_EQ(Listed(rig.state()), std::vector<ConsoleEntry>{kTwo[1]});
  EXPECT_EQ(ReadWholeFile(rig.ondata()), EncodeConsoleList({kTwo[1]}));
  EXPECT_EQ(rig.Request("127.0.0.3", Command('j')), "");
  EXPECT_FALSE(FileExists(rig.ondata())) << "the file exists only while the list is not empty";
}

TEST(ServerStartTest, SecondServerOnTheSameRootLogsAndStops) {
  test::ServerRig rig;
  ASSERT_EQ(rig.Start(), ServerApp::StartResult::kStarted);
  ServerApp::Options o;
  o.installRoot = rig.root();
  o.port = 0;
  ServerApp second(o);
  EXPECT_EQ(second.Start(), ServerApp::StartResult::kAlreadyRunning);
  EXPECT_NE(ReadWholeFile(rig.managerDir() + "/SNService.log").find("SNHttp"), std::string::npos);
}

TEST(ServerStartTest, ManagersProbeIsAnsweredAndItsWatchdogStaysQuiet) {
  test::ServerRig rig;
  ASSERT_EQ(rig.Start(), ServerApp::StartResult::kStarted);
  manager::TcpServerProbe::Options o;
  o.port = rig.port();
  manager::TcpServerProbe probe(o);
  EXPECT_TRUE(probe.Answered());
  manager::HttpMonTh watchdog(rig.managerDir(), SystemClock(), {},
                              std::make_unique<manager::TcpServerProbe>(o));
  EXPECT_TRUE(watchdog.ProbeOnce());
  EXPECT_TRUE(watchdog.ProbeOnce());
  EXPECT_FALSE(FileExists(rig.marker()));
  const std::string log = rig.managerDir() + "/SNService.log";
  EXPECT_FALSE(FileExists(log) &&
               ReadWholeFile(log).find(manager::HttpMonTh::kLogText) != std::string::npos);
}

using test::NotingProcesses;

TEST(ServerStartTest, CtiModeEndsALeftConnectorBeforeStartingOne) {
  struct Case {
    const char* what;
    int32_t numberMode;
    bool stuckMarker;  // "restart" that start-up cannot delete, as if it came back
    std::vector<std::string> notes;
  };
  const Case cases[] = {
      {"CTI mode", 3, false, {"find SNCti", "end 4242", "start SNCTI"}},
      {"tone mode", 2, false, {}},
      {"marker back during start-up", 3, true, {}},
  };
  for (const Case& c : cases) {
    test::ServerRig rig;
    SettingsData settings = test::ServerRig::Users();
    settings.general.numberMode = c.numberMode;
    WriteWholeFile(rig.managerDir() + "/data", SerializeSettings(settings));
    const std::string cti = rig.root() + "SNHttpServer/SNCti";
    WriteWholeFile(cti, "");
    if (c.stuckMarker) {
      ::mkdir(rig.marker().c_str(), 0755);
      WriteWholeFile(rig.marker() + "/keep", "");  // a folder that unlink cannot remove
    }
    NotingProcesses processes;
    rig.Make(&processes);
    ASSERT_EQ(rig.Start(), ServerApp::StartResult::kStarted) << c.what;
    std::vector<std::string> expected = c.notes;
    for (auto& n : expected)
      if (n == "start SNCTI") n = "start " + cti;
    EXPECT_EQ(processes.notes, expected) << c.what;
    if (c.stuckMarker) {
      EXPECT_NE(ReadWholeFile(rig.managerDir() + "/SNService.log").find("restart"),
                std::string::npos)
          << c.what;
    }
  }
}

}  // namespace
}  // namespace sn::server
