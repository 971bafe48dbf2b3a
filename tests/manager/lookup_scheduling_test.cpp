// Number look-ups between their tries hold no worker of the spool watcher: a burst of calls
// whose look-ups find nothing does not delay the look-ups of the others, and a stop ends the
// waiting look-ups at once, leaving their recordings for the next start.
#include <gtest/gtest.h>

#include <future>

#include "manager/spool_watcher.h"
#include "processor_fixture.h"
#include "support/wait_until.h"

namespace sn::manager {
namespace {

constexpr size_t kCallSize = 3 * 16000 + 46;

class LookupSchedulingTest : public ProcessorTest {
 protected:
  LookupSchedulingTest() : watcherLog(managerDir + "/watcher.log", 20) {
    // Lines 1 to 8 of the VA recorder (an extension recorder) are the extensions 201 to 208.
    std::string va = test::ReadWholeFile(managerDir + "/VA");
    for (int c = 0; c < 8; ++c) va.replace(27 + 19 * c, 3, std::to_string(201 + c));
    test::WriteWholeFile(managerDir + "/VA", va);
    base.numberMode = 1;
    Use(base);
  }

  std::string SpoolName(int line) const {
    return std::string("0") + kStart + " " + kVa + " - " + std::to_string(line) + ".wav";
  }
  void PutRecording(int line) {
    // The VA family's own header, as the service writes it, and then audio bytes.
    std::string bytes(kCallSize, '\x55');
    const size_t header = SpoolHeaderLength(Family::kVA);
    bytes.replace(0, header, SpoolHeader(Family::kVA, static_cast<uint32_t>(kCallSize - header)));
    test::WriteWholeFile(managerDir + "/TempData/" + SpoolName(line), bytes);
  }
  std::unique_ptr<SpoolWatcher> StartWatcher(RecordingProcessor& target) {
    auto spool = std::make_unique<SpoolWatcher>(managerDir, HandlerOf(target), watcherLog, clock,
                                                SpoolWatcherOptions{4, std::chrono::hours(1)});
    spool->Start(nullptr);
    return spool;
  }
  std::string NumberOf(const std::string& ext) {
    for (const CallRow& row : Rows())
      if (row.co == ext) return row.number;
    return "(no row)";
  }

  TextLog watcherLog;
};

TEST_F(LookupSchedulingTest, ABurstOfCallsWithoutRecordsDoesNotCostTheOthersTheirNumbers) {
  // Eight calls end in the same second; call accounting has records of two of them only, the
  // ones handed over last.
  lists.Append(CallEntry{"5550106", "206", "", "", 0, clock.Now()});
  lists.Append(CallEntry{"5550108", "208", "", "", 0, clock.Now()});
  clock.Close();  // the look-ups' pauses wait until all eight are handed over
  auto spool = StartWatcher(fileProcessor);
  for (int line = 1; line <= 8; ++line) {
    PutRecording(line);
    spool->Offer(SpoolName(line));
  }
  clock.Open();
  ASSERT_TRUE(test::WaitUntil([&] { return spool->Idle(); }, std::chrono::seconds(60))) << Log();
  spool->Stop();

  ASSERT_EQ(Rows().size(), 8u) << Log();
  EXPECT_EQ(NumberOf("206"), "5550106");
  EXPECT_EQ(NumberOf("208"), "5550108");
  for (const char* ext : {"201", "202", "203", "204", "205", "207"}) EXPECT_EQ(NumberOf(ext), "");
}

TEST_F(LookupSchedulingTest, AStopEndsWaitingLookUpsAndTheNextStartFilesTheirRecordings) {
  clock.Close();
  auto spool = StartWatcher(fileProcessor);
  for (int line = 1; line <= 6; ++line) {
    PutRecording(line);
    spool->Offer(SpoolName(line));
  }
  // Every look-up has made its first try and waits for the next one.
  ASSERT_TRUE(test::WaitUntil([&] { return clock.held() >= 1; }));

  auto stopped = std::async(std::launch::async, [&] { spool->Stop(); });
  const bool stoppedAtOnce =
      stopped.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  clock.Open();  // a look-up that kept its worker would end only now
  stopped.wait();
  EXPECT_TRUE(stoppedAtOnce);
  for (int line = 1; line <= 6; ++line)
    EXPECT_TRUE(test::FileExists(managerDir + "/TempData/" + SpoolName(line))) << line;
  EXPECT_TRUE(Rows().empty());

  // The next start (a new processor: nothing of the last run is remembered) files them all.
  FileRecordingProcessor next(Env());
  auto again = StartWatcher(next);
  ASSERT_TRUE(test::WaitUntil([&] { return again->Idle() && Rows().size() == 6; },
                              std::chrono::seconds(60)))
      << Log();
  again->Stop();
  for (int line = 1; line <= 6; ++line)
    EXPECT_FALSE(test::FileExists(managerDir + "/TempData/" + SpoolName(line))) << line;
}

}  // namespace
}  // namespace sn::manager
