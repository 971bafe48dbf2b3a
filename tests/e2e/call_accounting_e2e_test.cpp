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

TEST(CallAccountingEndToEnd, RecordsNumberReachesTheRowAndTheTrailer) {
  InstallRoot root;
  const std::string tariff = root.root() + "/WinTariff";
  ASSERT_EQ(::mkdir(tariff.c_str(), 0755), 0);
  std::string error;
  ASSERT_TRUE(tools::CreateCallsDbf(tariff + "/Calls.dbf", &error)) << error;
  // A call already in the table when the manager starts is never taken.
  ASSERT_TRUE(tools::AppendCall(
      tariff + "/Calls.dbf", {"20260101", "Trunk2", "777", "111", false, "09:00", "", ""}, &error))
      << error;
  root.WriteSettings([&](SettingsData& d) {
    d.general.numberMode = 1;
    d.general.tariffFolder = tariff;
  });
  root.PutRecorder({Family::kVA, 0, kSerial, 3, "Trunk1"});

  ManualClock clock;
  RunningManager manager(root, clock);
  ASSERT_TRUE(tools::AppendCall(
      tariff + "/Calls.dbf",
      {"20260101", "Trunk1", "101", "84951234567", false, "10:00", "", "89161112233"}, &error))
      << error;
  ASSERT_TRUE(manager.WaitForEntry("Trunk1")) << root.Log();

  ASSERT_EQ(PlayRecorderStream(root.managerDir(), Family::kVA, kSerial,
                               "line=3 start=0.5 length=3 tone=440\n"),
            std::vector<std::string>{});
  ASSERT_TRUE(manager.WaitForRows(1)) << root.Log();
  EXPECT_FALSE(manager.HasEntry("Trunk1"));  // taken by the recording
  EXPECT_FALSE(manager.HasEntry("Trunk2"));
  EXPECT_EQ(manager.Stop(), 0);

  const std::vector<CallRow> rows = root.CallRows();
  ASSERT_EQ(rows.size(), 1u);
  const CallRow& row = rows[0];
  EXPECT_EQ(row.co, "Trunk1");
  EXPECT_EQ(row.number, "84951234567");
  EXPECT_EQ(row.ext, "101");
  EXPECT_EQ(row.callerId, "89161112233");
  EXPECT_EQ(row.iext, 0);
  // The reader's recording: the call's 3 s from where the voice switch took it, plus the
  // second it waits before it stops.
  EXPECT_EQ(row.length, "00:00:03");

  const std::string trailer = root.StoredTrailer(row);
  ASSERT_EQ(trailer.size(), 200u) << root.StoredPath(row);
  EXPECT_EQ(trailer.substr(0, 4), "INUM");
  EXPECT_EQ(TrailerField(trailer, 5, 35), "84951234567");
  EXPECT_EQ(trailer[39], '\0');
  EXPECT_EQ(TrailerField(trailer, 76, 28), "89161112233");
  EXPECT_EQ(TrailerField(trailer, 108, 93), "101");
  // Only the notice is left in the spool.
  for (const auto& name : sn::test::ListFolder(root.spool())) EXPECT_EQ(name.rfind("play", 0), 0u);
}

}  // namespace
}  // namespace sn::e2e
