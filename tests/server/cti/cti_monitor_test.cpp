#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/audio/audio_format.h"
#include "common/protocol/login_messages.h"
#include "common/protocol/message_codec.h"
#include "common/protocol/save_settings_request.h"
#include "common/settings/settings_file.h"
#include "fake_console.h"
#include "server/cti/cti_mode.h"
#include "server/cti/cti_thread.h"
#include "server/requests/login_line_calls.h"
#include "server_rig.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"
#include "tools/cti_event_writer.h"

namespace sn::server {
namespace {

using std::chrono::milliseconds;
using test::FakeConsole;

constexpr size_t kPushSize = 2 + 30 + 40 + 40 + 2;

class CtiMonitor : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(rig_.Start(), ServerApp::StartResult::kStarted);
    rig_.state().consoles.list.Register("127.0.0.2", "ivan");
  }
  void Event(const std::string& kind, const std::array<std::string, 4>& fields) {
    std::string error;
    ASSERT_TRUE(tools::WriteCtiEventFile(folder(), kind, fields, "", &error)) << error;
  }
  std::string folder() const { return rig_.root() + "SNHttpServer"; }
  static std::string Push(const char* line, const char* number, const char* ext, bool in) {
    return EncodeMessage(LineCallInfoPush{line, number, ext, in});
  }
  std::vector<LineStatusRecord> Login(const std::vector<std::string>& names) {
    std::vector<LineStatusRecord> lines;
    for (const std::string& n : names) {
      LineStatusRecord r;
      r.serial = "VB0001";
      r.lineName = n + std::string(16 - n.size(), ' ');
      lines.push_back(r);
    }
    AddLineCalls(rig_.state().lines, rig_.state().log, lines);
    return lines;
  }

  test::ServerRig rig_;
  FakeConsole console_{"127.0.0.2", rig_.consolePort, kPushSize, FakeConsole::Kind::kAcknowledges};
};

// The event files of a trunk's and two extensions' calls: pushes "c" as the lines change,
// the login's records carry the calls, and a "del" ends the trunk's.
TEST_F(CtiMonitor, EventFilesPushLineCallsAndFeedTheLogin) {
  CtiThread monitor(rig_.state(), rig_.state().lines, rig_.state().consoles.pushes);
  monitor.Start();
  Event("cal", {"EXT101", "7", "101", ""});
  Event("cal", {"CO12", "7", "", "5551234"});  // extension 101 dials out on trunk 12
  Event("cal", {"EXT201", "8", "201", ""});
  Event("cal", {"EXT202", "8", "201", "202"});  // 201 calls 202
  Event("cal", {"EXT202", "8", "201", "202"});  // news of a known call: no push
  const std::vector<std::string> expected = {Push("12", "5551234", "101", false),
                                             Push("EXT201", "202", "201", false),
                                             Push("EXT202", "201", "202", true)};
  ASSERT_TRUE(test::WaitUntil([&] { return test::ListFolder(folder()).empty(); }));
  ASSERT_TRUE(test::WaitUntil([&] { return console_.Count() >= expected.size(); }));

  const std::vector<LineStatusRecord> lines = Login({"12", "13", "T202"});
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].call, (LineCall{"5551234", "101", 0}));
  EXPECT_EQ(lines[1].call, std::nullopt);
  EXPECT_EQ(lines[2].call, (LineCall{"201", "202", 1}));
  EXPECT_EQ(Encode(lines[0]).size(), kLineStatusWithCallSize);
  EXPECT_EQ(Encode(lines[1]).size(), kLineStatusSize);

  Event("del", {"CO12", "7", "", "5551234"});
  ASSERT_TRUE(test::WaitUntil([&] { return Login({"12"})[0].call == std::nullopt; }));
  Event("cal", {"CO13", "9", "", "777"});  // a trunk alone: its D, group or extension is due
  Event("cal", {"D0001301", "9", "888", ""});
  ASSERT_TRUE(test::WaitUntil([&] { return console_.Count() >= expected.size() + 1; }));
  monitor.Stop();
  std::vector<std::string> all = expected;
  all.push_back(Push("13", "888", "1301", true));
  EXPECT_TRUE(
      test::WaitUntil([&] { return rig_.state().consoles.pushes.Idle(); }, milliseconds(3000)));
  EXPECT_EQ(console_.Received(), all);
}

// In the "DC" dialect no row is added, but a "del" still removes its party's first row.
TEST_F(CtiMonitor, ALeaveRemovesTheRowInTheDcDialectToo) {
  CtiThread monitor(rig_.state(), rig_.state().lines, rig_.state().consoles.pushes);
  monitor.Apply({CtiEventKind::kCall, {"EXT101", "7", "101", ""}});
  monitor.Apply({CtiEventKind::kCall, {"CO12", "7", "", "555"}});
  monitor.Apply({CtiEventKind::kCall, {"DCS00001 3", "7", "", ""}});
  ASSERT_TRUE(monitor.book().dcDialect());
  monitor.Apply({CtiEventKind::kCall, {"CO14", "8", "", "556"}});
  monitor.Apply({CtiEventKind::kCall, {"EXT104", "8", "104", ""}});
  EXPECT_EQ(rig_.state().lines.table.rows().size(), 1u);
  monitor.Apply({CtiEventKind::kLeave, {"CO12", "other", "x", "y"}});
  EXPECT_TRUE(rig_.state().lines.table.rows().empty());
}

}  // namespace
}  // namespace sn::server

namespace sn::server {
namespace {

namespace fs = std::filesystem;

// CTI mode switched on a server of a temporary root whose connector is the tests' helper
// (it writes a "cal" file into the server's folder and waits to be ended).
class CtiModeSwitch : public testing::Test {
 protected:
  void TearDown() override {
    if (made_) rig_.state().cti->Apply(0);
    for (pid_t pid : Found()) processes_.Terminate(pid, std::chrono::seconds(5));
  }
  void InstallConnector() {
    fs::copy_file(SN_SERVICE_HELPER, connector());
    ::chmod(connector().c_str(), 0700);
  }
  void StartServer(int32_t numberMode) {
    SettingsData settings = test::ServerRig::Users();
    settings.general.numberMode = numberMode;
    test::WriteWholeFile(rig_.managerDir() + "/data", SerializeSettings(settings));
    rig_.Make(&processes_);
    made_ = true;
    ASSERT_EQ(rig_.Start(), ServerApp::StartResult::kStarted);
  }
  // A console's settings save "b" with this numberMode, by a user who holds the right.
  void Save(int32_t numberMode) {
    ASSERT_NE(rig_.Request("127.0.0.3", EncodeMessage(LoginRequest{"ivan", "x"})), "0");
    SaveSettingsRequest m;
    m.general.recFolder = rig_.root() + "store";
    m.general.numberMode = numberMode;
    m.fmt1 = {kFormatTagGsm610, 1, 8000, 1625, 65, 0, 0};
    m.fmt2 = {kFormatTagALaw, 2, 8000, 16000, 2, 8, 0};
    EXPECT_EQ(rig_.Request("127.0.0.3", EncodeMessage(m)), "");  // never answered
    std::lock_guard lock(rig_.state().data.dataLock);
    EXPECT_EQ(rig_.state().data.settings.general.numberMode, numberMode) << "the save was refused";
  }
  std::string folder() const { return rig_.root() + "SNHttpServer"; }
  std::string connector() const { return folder() + "/SNCti"; }
  std::vector<pid_t> Found() { return processes_.FindByExecutableUnder(rig_.root(), "SNCti"); }
  // No event file left in the server's folder: a monitor took them.
  bool Taken() {
    for (const std::string& name : test::ListFolder(folder()))
      if (name.rfind("cal", 0) == 0) return false;
    return true;
  }
  void Event(const std::string& suffix) {
    std::string error;
    ASSERT_TRUE(tools::WriteCtiEventFile(folder(), "cal", {"CO1", "1", "", ""}, suffix, &error))
        << error;
  }
  // No real clock can be injected into another process's files: a short wait shows that no
  // monitor takes an event any more.
  bool StaysUntaken() {
    std::this_thread::sleep_for(milliseconds(300));
    return !Taken();
  }

  LinuxProcesses processes_;
  test::ServerRig rig_;
  bool made_ = false;
};

// Settings saves switch numberMode 1 -> 3 -> 3 -> 0.
TEST_F(CtiModeSwitch, EnteringStartsOneConnectorAndLeavingEndsItAndTheMonitor) {
  InstallConnector();
  StartServer(1);
  CtiMode& cti = *rig_.state().cti;
  EXPECT_EQ(rig_.app().ctiPid(), -1);

  Save(3);
  const pid_t pid = rig_.app().ctiPid();
  ASSERT_GT(pid, 0);
  EXPECT_TRUE(cti.active());
  ASSERT_TRUE(test::WaitUntil([&] { return Found() == std::vector<pid_t>{pid}; }));
  // The connector's event reached the monitor, which read and deleted it.
  ASSERT_TRUE(test::WaitUntil([&] { return test::ListFolder(folder()).size() == 1 && Taken(); }));
  Save(3);  // saved again in CTI mode: nothing new
  EXPECT_EQ(rig_.app().ctiPid(), pid);
  EXPECT_EQ(Found(), std::vector<pid_t>{pid});

  Save(0);
  EXPECT_FALSE(cti.active());
  EXPECT_EQ(rig_.app().ctiPid(), -1);
  EXPECT_FALSE(processes_.IsRunning(pid));
  EXPECT_TRUE(Found().empty());
  Event("x");
  EXPECT_TRUE(StaysUntaken());
}

TEST_F(CtiModeSwitch, LeavingWithoutAConnectorStillEndsTheMonitor) {
  StartServer(0);  // no SNCti installed: none can be started
  CtiMode& cti = *rig_.state().cti;
  cti.Apply(3);
  EXPECT_EQ(rig_.app().ctiPid(), -1);
  Event("a");
  ASSERT_TRUE(test::WaitUntil([&] { return Taken(); }));  // the monitor runs all the same
  cti.Apply(2);
  EXPECT_FALSE(cti.active());
  Event("b");
  EXPECT_TRUE(StaysUntaken());
}

// A server killed in CTI mode leaves its connector running: the next one ends it first.
TEST_F(CtiModeSwitch, AConnectorLeftByAKilledServerIsEndedBeforeANewOneStarts) {
  InstallConnector();
  std::string error;
  const pid_t left = processes_.StartDetached(connector(), {}, &error);
  ASSERT_GT(left, 0) << error;
  ASSERT_TRUE(test::WaitUntil([&] { return Found() == std::vector<pid_t>{left}; }));

  StartServer(3);
  const pid_t pid = rig_.app().ctiPid();
  ASSERT_GT(pid, 0);
  EXPECT_NE(pid, left);
  EXPECT_FALSE(processes_.IsRunning(left));
  ASSERT_TRUE(test::WaitUntil([&] { return Found() == std::vector<pid_t>{pid}; }));
}

}  // namespace
}  // namespace sn::server
