// Digits dialled by tone on a VB line reach the "calls" row and the trailer: the generator's
// stream through the real VB reader into the spool, then through the spool watcher and the
// processor's tone analysis of a running SNManager.
#include <gtest/gtest.h>

#include "e2e_root.h"
#include "recorder_run.h"

namespace sn::e2e {
namespace {

constexpr const char* kSerial = "ZOVRAK_VB100001";

TEST(ToneDigitsEndToEnd, DialledDigitsReachTheRowAndTheTrailer) {
  InstallRoot root;
  root.WriteSettings([](SettingsData& d) { d.general.numberMode = 2; });
  root.PutRecorder({Family::kVB, 0, kSerial, 2, "Town1", true});

  ManualClock clock;
  RunningManager manager(root, clock);
  ASSERT_EQ(PlayRecorderStream(root.managerDir(), Family::kVB, kSerial,
                               "line=2 start=0.5 length=3 dtmf=2059\n"),
            std::vector<std::string>{});
  ASSERT_TRUE(manager.WaitForRows(1)) << root.Log();
  EXPECT_EQ(manager.Stop(), 0);

  const std::vector<CallRow> rows = root.CallRows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].co, "Town1");
  EXPECT_EQ(rows[0].number, "2059");
  EXPECT_EQ(rows[0].ext, "");
  EXPECT_EQ(rows[0].callerId, "");
  // The recording runs from the line's second active frame to two frames after its last:
  // 3 s less one frame, whole seconds 2.
  EXPECT_EQ(rows[0].length, "00:00:02");
  const std::string trailer = root.StoredTrailer(rows[0]);
  ASSERT_EQ(trailer.size(), 200u) << root.StoredPath(rows[0]);
  EXPECT_EQ(trailer.substr(0, 4), "INUM");
  EXPECT_EQ(TrailerField(trailer, 5, 35), "2059");
  EXPECT_EQ(trailer[39], '\0');
  EXPECT_EQ(TrailerField(trailer, 108, 93), "");
}

}  // namespace
}  // namespace sn::e2e
