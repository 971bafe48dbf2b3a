// A call the call-accounting program records in "Calls.dbf" reaches the "calls" row and the
// stored file's trailer of the recording of its trunk line, through the real follower, spool
// watcher and processor of a running SNManager.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "e2e_root.h"
#include "recorder_run.h"
#include "tools/dbase_writer.h"

namespace sn::e2e {
namespace {

constexpr const char* kSerial = "ZOVRAK_VA100001";
constexpr const char* kCall = "line=3 start=0.5 length=3 tone=440\n";

class CallAccountingEndToEnd : public ::testing::Test {
 protected:
  CallAccountingEndToEnd() {
    EXPECT_EQ(::mkdir(tariff.c_str(), 0755), 0);
    std::string error;
    EXPECT_TRUE(tools::CreateCallsDbf(table, &error)) << error;
    root.WriteSettings([&](SettingsData& d) {
      d.general.numberMode = 1;
      d.general.tariffFolder = tariff;
    });
    root.PutRecorder({Family::kVA, 0, kSerial, 3, "Trunk1"});
  }

  void Append(const tools::CallsDbfCall& call) {
    std::string error;
    ASSERT_TRUE(tools::AppendCall(table, call, &error)) << error;
  }
  void PlayCall(Clock::Duration startsAfter = {}) {
    ASSERT_EQ(PlayRecorderStream(root.managerDir(), Family::kVA, kSerial, kCall, startsAfter),
              std::vector<std::string>{});
  }
  // The one row there is, checked against its stored file's trailer.
  CallRow OnlyRow(RunningManager& manager) {
    EXPECT_TRUE(manager.WaitForRows(1)) << root.Log();
    const std::vector<CallRow> rows = root.CallRows();
    EXPECT_EQ(rows.size(), 1u);
    if (rows.empty()) return {};
    const std::string trailer = root.StoredTrailer(rows[0]);
    EXPECT_EQ(trailer.size(), 200u) << root.StoredPath(rows[0]);
    EXPECT_EQ(trailer.substr(0, 4), "INUM");
    EXPECT_EQ(TrailerField(trailer, 5, 35), rows[0].number);
    EXPECT_EQ(trailer[39], '\0');
    EXPECT_EQ(TrailerField(trailer, 76, 28), rows[0].callerId);
    EXPECT_EQ(TrailerField(trailer, 108, 93), rows[0].ext);
    return rows[0];
  }

  InstallRoot root;
  const std::string tariff = root.root() + "/WinTariff";
  const std::string table = tariff + "/Calls.dbf";
  ManualClock clock;
};

const tools::CallsDbfCall kRecord{"20260101", "Trunk1", "101", "84951234567",
                                  false,      "10:00",  "",    "89161112233"};

TEST_F(CallAccountingEndToEnd, RecordsNumberReachesTheRowAndTheTrailer) {
  // A call already in the table when the manager starts is never taken.
  Append({"20260101", "Trunk2", "777", "111", false, "09:00", "", ""});
  RunningManager manager(root, clock);
  Append(kRecord);
  ASSERT_TRUE(manager.WaitForEntry("Trunk1")) << root.Log();

  PlayCall();
  const CallRow row = OnlyRow(manager);
  EXPECT_FALSE(manager.HasEntry("Trunk1"));  // taken by the recording
  EXPECT_FALSE(manager.HasEntry("Trunk2"));
  EXPECT_EQ(manager.Stop(), 0);

  EXPECT_EQ(row.co, "Trunk1");
  EXPECT_EQ(row.number, "84951234567");
  EXPECT_EQ(row.ext, "101");
  EXPECT_EQ(row.callerId, "89161112233");
  EXPECT_EQ(row.iext, 0);
  // The reader's recording: the call's 3 s from where the voice switch took it, plus the
  // second it waits before it stops.
  EXPECT_EQ(row.length, "00:00:03");
  // Only the notice is left in the spool.
  for (const auto& name : sn::test::ListFolder(root.spool())) EXPECT_EQ(name.rfind("play", 0), 0u);
}

// The call-accounting program writes its record after the call: the recording waits for it
// between the look-up's tries.
TEST_F(CallAccountingEndToEnd, ARecordWrittenWhileTheLookUpWaitsIsTaken) {
  RunningManager manager(root, clock);
  clock.HoldPausesOf(std::chrono::seconds(1));
  PlayCall();
  ASSERT_TRUE(clock.WaitForHeldPause()) << root.Log();  // the first try found nothing
  Append(kRecord);
  ASSERT_TRUE(manager.WaitForEntry("Trunk1")) << root.Log();
  clock.ReleaseOne();
  const CallRow row = OnlyRow(manager);
  clock.StopHolding();
  EXPECT_EQ(manager.Stop(), 0);
  EXPECT_EQ(row.number, "84951234567");
  EXPECT_EQ(row.ext, "101");
}

// A record is the recording's when it came less than ten seconds before the look-up began;
// an older one is no longer taken, and the failed look-up is logged.
TEST_F(CallAccountingEndToEnd, ARecordTenSecondsOldIsNotTaken) {
  struct Case {
    std::chrono::seconds age;
    const char* number;
  };
  RunningManager manager(root, clock);
  int calls = 0;
  for (const Case& c :
       {Case{std::chrono::seconds(9), "84951234567"}, Case{std::chrono::seconds(10), ""}}) {
    SCOPED_TRACE(c.age.count());
    tools::CallsDbfCall record = kRecord;
    record.time = "10:0" + std::to_string(calls);
    Append(record);
    ASSERT_TRUE(manager.WaitForEntry("Trunk1")) << root.Log();
    clock.Advance(c.age);
    PlayCall(std::chrono::minutes(calls));
    ++calls;
    ASSERT_TRUE(manager.WaitForRows(calls)) << root.Log();
    EXPECT_EQ(root.CallRows().back().number, c.number);
  }
  EXPECT_FALSE(manager.HasEntry("Trunk1"));  // removed at the last try
  EXPECT_EQ(manager.Stop(), 0);
  EXPECT_NE(root.Log().find(" Нет новой записи с CO Trunk1. Есть записи с CO:\n"),
            std::string::npos)
      << root.Log();
}

}  // namespace
}  // namespace sn::e2e
