// The CTI connector's event files of a call on trunk "CO12" with extension 101 reach the
// "calls" row and the trailer of that trunk line's recording, through the real CTI follower,
// spool watcher and processor of a running SNManager.
#include <gtest/gtest.h>

#include <array>

#include "e2e_root.h"
#include "recorder_run.h"
#include "support/wait_until.h"
#include "tools/cti_event_writer.h"

namespace sn::e2e {
namespace {

constexpr const char* kSerial = "ZOVRAK_VA100001";

using Fields = std::array<std::string, 4>;  // party, call id, calling, called
struct Event {
  const char* kind;
  Fields fields;
};

struct CtiCase {
  const char* name;
  std::vector<Event> joins;  // the parties joining the call
  std::string number, callerId;
};

const CtiCase kCases[] = {
    // The extension dials out: the number is the one it dialled.
    {"outgoing",
     {{"cal", {"EXT101", "7", "101", ""}}, {"cal", {"CO12", "7", "", "5551234"}}},
     "5551234",
     ""},
    // A call comes in on the trunk and rings the extension: "incoming", the caller's number
    // as caller id.
    {"incoming",
     {{"cal", {"CO12", "7", "5551234", "101"}}, {"cal", {"EXT101", "7", "5551234", "101"}}},
     "incoming",
     "5551234"},
};

// Writes one event file into the service folder; returns its path.
std::string WriteEvent(const InstallRoot& root, const Event& event) {
  std::string error;
  const auto path =
      tools::WriteCtiEventFile(root.serviceDir(), event.kind, event.fields, "", &error);
  EXPECT_TRUE(path) << error;
  return path.value_or("");
}

// The follower reads its files one after another: once a status file written after the others
// is gone, everything before it has been applied.
void WaitUntilApplied(const InstallRoot& root) {
  const std::string marker = WriteEvent(root, {"sta", {"", "", "", ""}});
  ASSERT_TRUE(
      sn::test::WaitUntil([&] { return !sn::test::FileExists(marker); }, std::chrono::seconds(8)))
      << root.Log();
}

TEST(CtiEndToEnd, CallsNumberAndExtensionReachTheRowAndTheTrailer) {
  for (const CtiCase& c : kCases) {
    SCOPED_TRACE(c.name);
    InstallRoot root;
    root.WriteSettings([](SettingsData& d) { d.general.numberMode = 3; });
    root.PutRecorder({Family::kVA, 0, kSerial, 5, "12"});

    ManualClock clock;
    RunningManager manager(root, clock);
    for (const Event& e : c.joins) WriteEvent(root, e);
    WaitUntilApplied(root);
    clock.Advance(std::chrono::milliseconds(1500));  // the call lasts longer than a second
    WriteEvent(root, {"del", {"CO12", "7", c.joins[0].fields[2], c.joins[0].fields[3]}});
    ASSERT_TRUE(manager.WaitForEntry("12")) << root.Log();

    ASSERT_EQ(PlayRecorderStream(root.managerDir(), Family::kVA, kSerial,
                                 "line=5 start=0.2 length=2 tone=1000\n"),
              std::vector<std::string>{});
    ASSERT_TRUE(manager.WaitForRows(1)) << root.Log();
    EXPECT_EQ(manager.Stop(), 0);

    const std::vector<CallRow> rows = root.CallRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].co, "12");
    EXPECT_EQ(rows[0].number, c.number);
    EXPECT_EQ(rows[0].ext, "101");
    EXPECT_EQ(rows[0].callerId, c.callerId);
    EXPECT_EQ(rows[0].iext, 0);

    const std::string trailer = root.StoredTrailer(rows[0]);
    ASSERT_EQ(trailer.size(), 200u) << root.StoredPath(rows[0]);
    EXPECT_EQ(TrailerField(trailer, 5, 35), c.number);
    EXPECT_EQ(TrailerField(trailer, 76, 28), c.callerId);
    EXPECT_EQ(TrailerField(trailer, 108, 93), "101");

    // Logging is on: the finished leg is in "SNCti.log" under the party as the connector
    // named it.
    const std::string ctiLog = sn::test::ReadWholeFile(root.managerDir() + "/SNCti.log");
    EXPECT_NE(ctiLog.find("CO12"), std::string::npos) << ctiLog;
    // Every event file was read and deleted.
    EXPECT_EQ(sn::test::ListFolder(root.serviceDir()), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace sn::e2e
