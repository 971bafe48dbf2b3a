#include "manager/spool_watcher.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <cstdio>
#include <map>

#include "manager/filing_journal.h"
#include "platform/fake_folder_watcher.h"
#include "processor_fixture.h"
#include "spine_fixtures.h"
#include "support/private_mount.h"
#include "support/text_count.h"
#include "support/wait_until.h"

namespace sn::manager {
namespace {

using Kind = FolderEventKind;

const char* const kVaName = "005.03.2024 10 15 30 ZOVRAK_VA100001 - 5.wav";
const char* const kVaShifted = "05.03.2024 10 15 31 ZOVRAK_VA100001 - 6.wav";
const char* const kVbName = "005.03.2024 10 15 30 ZOVRAK_VB100002 - 2.wav";
const char* const kVcName = "005.03.2024 10 15 30 ZOVRAK_VC100003 - 31.wav";

// Stands in for the recording processor: notes each job and, as the processor does, takes the
// recording out of the spool (unless told to leave it or to ask for a retry).
class FakeProcessor {
 public:
  explicit FakeProcessor(std::string spool) : spool_(std::move(spool)) {
    ::mkdir((spool_ + "/../filed").c_str(), 0755);
  }

  JobHandler Handler() {
    return [this](const RecordingJob& job) {
      std::lock_guard lock(mu_);
      jobs_.push_back(job);
      ++counts_[job.spoolName];
      attempts_.push_back(job.attempt);
      if (retriesLeft_ > 0) {
        --retriesLeft_;
        return ProcessResult::kRetryLater;
      }
      if (failuresLeft_ > 0) {
        --failuresLeft_;
        return ProcessResult::kFailed;
      }
      if (!leaveFiles_)
        std::rename((spool_ + "/" + job.spoolName).c_str(),
                    (spool_ + "/../filed/" + job.spoolName).c_str());
      return ProcessResult::kDone;
    };
  }

  void AskRetries(int n) {
    std::lock_guard lock(mu_);
    retriesLeft_ = n;
  }
  void Fail(int n) {
    std::lock_guard lock(mu_);
    failuresLeft_ = n;
  }
  std::vector<int> attempts() {
    std::lock_guard lock(mu_);
    return attempts_;
  }
  void LeaveFiles() {
    std::lock_guard lock(mu_);
    leaveFiles_ = true;
  }
  size_t calls() {
    std::lock_guard lock(mu_);
    return jobs_.size();
  }
  std::vector<RecordingJob> jobs() {
    std::lock_guard lock(mu_);
    return jobs_;
  }
  std::map<std::string, int> counts() {
    std::lock_guard lock(mu_);
    return counts_;
  }

 private:
  std::string spool_;
  std::mutex mu_;
  std::vector<RecordingJob> jobs_;
  std::map<std::string, int> counts_;
  std::vector<int> attempts_;
  int retriesLeft_ = 0;
  int failuresLeft_ = 0;
  bool leaveFiles_ = false;
};

class SpoolWatcherTest : public ::testing::Test {
 protected:
  SpoolWatcherTest() : processor(root.spool()), log(root.managerDir + "/SNManager.log", 20) {
    root.PutSerial(Family::kVA, 0, "ZOVRAK_VA100001");
    root.PutLineName(Family::kVA, 0, 27 + 4 * 19, "Линия 5");
    root.PutLineName(Family::kVA, 0, 27 + 5 * 19, "Линия 6");
    root.PutSerial(Family::kVB, 3, "ZOVRAK_VB100002");
    root.PutLineName(Family::kVB, 3, 23 + 19, "Склад");
    root.Poke(Family::kVB, 3 * 501 + 21 + 19, "-");
    root.PutSerial(Family::kVC, 7, "ZOVRAK_VC100003");
    root.PutLineName(Family::kVC, 7, 23 + 4 * 19, "Приёмная");
  }

  // Starts the watcher on a fake notice source (or a real one when `real` is set).
  void Start(bool real = false) {
    std::unique_ptr<FolderWatcher> watcher;
    if (real) {
      watcher = WatchFolder(root.spool());
      ASSERT_NE(watcher, nullptr);
    } else {
      auto fake = std::make_unique<FakeFolderWatcher>();
      notices = fake.get();
      watcher = std::move(fake);
    }
    spool = std::make_unique<SpoolWatcher>(root.managerDir, processor.Handler(), log, clock,
                                           SpoolWatcherOptions{4, std::chrono::seconds(30)});
    spool->Start(std::move(watcher));
  }

  // A recording that the service renamed into place: the file and its notice.
  void Hand(const std::string& name) {
    root.PutFile(name);
    notices->Push({{Kind::kRenamedTo, name, 0, false}});
  }

  void WaitForCalls(size_t n) {
    ASSERT_TRUE(sn::test::WaitUntil([&] { return processor.calls() >= n && spool->Idle(); }));
  }
  // Lets one periodic scan pass and waits until it is done.
  void PeriodicScan() {
    clock.Step();
    clock.WaitUntilAsleep();
  }

  test::ManagerRoot root;
  test::SteppedClock clock;
  FakeProcessor processor;
  TextLog log;
  FakeFolderWatcher* notices = nullptr;
  std::unique_ptr<SpoolWatcher> spool;
};

TEST_F(SpoolWatcherTest, RenamesOfEachFamilyReachTheProcessorWithTheirLines) {
  Start();
  for (const char* name : {kVaName, kVaShifted, kVbName, kVcName}) Hand(name);
  WaitForCalls(4);
  spool->Stop();
  std::map<std::string, RecordingJob> byName;
  for (const auto& job : processor.jobs()) byName[job.spoolName] = job;
  ASSERT_EQ(byName.size(), 4u);
  EXPECT_EQ(byName[kVaName].lineName, "Линия 5");
  EXPECT_FALSE(byName[kVaName].vbFamily);
  EXPECT_EQ(byName[kVaShifted].lineName, "Линия 6");
  EXPECT_EQ(byName[kVbName].lineName, "Склад");
  EXPECT_TRUE(byName[kVbName].vbFamily);
  EXPECT_TRUE(byName[kVbName].toneDialling);
  EXPECT_EQ(byName[kVcName].lineName, "Приёмная");
  EXPECT_FALSE(byName[kVcName].vbFamily);
}

TEST_F(SpoolWatcherTest, OnlyFinishedRenamesAreTaken) {
  Start();
  const std::string growing = "305.03.2024 10 15 30 ZOVRAK_VA100001 - 7.wav";
  const std::string part = "105.03.2024 10 15 30 ZOVRAK_VA100001 - 8.wav";
  root.PutFile(growing);
  root.PutFile(part);
  root.PutFile("play5");
  notices->Push({{Kind::kAdded, growing, 0, false},
                 {Kind::kRenamedTo, growing, 0, false},
                 {Kind::kRenamedTo, part, 0, false},
                 {Kind::kRenamedTo, "play5", 0, false},
                 {Kind::kAdded, kVaName, 0, false},
                 {Kind::kModified, kVaName, 0, false}});
  root.PutFile(kVaName);
  Hand(kVcName);  // the marker that the batch before it was handled
  WaitForCalls(1);
  spool->Stop();
  ASSERT_EQ(processor.calls(), 1u);
  EXPECT_EQ(processor.jobs()[0].spoolName, kVcName);
}

TEST_F(SpoolWatcherTest, GarbageNamesAndUnknownSerialsAreLoggedOnceAndLeftAlone) {
  Start();
  const std::string garbage = "005.03.2024 10 15 30 ZOVRAK_VA100001 - 99.wav";
  const std::string unknown = "005.03.2024 10 15 30 ZOVRAK_VA100777 - 1.wav";
  Hand(garbage);
  Hand(unknown);
  Hand(garbage);  // a second notice of the same name is not logged again
  Hand(kVaName);
  WaitForCalls(1);
  PeriodicScan();  // neither is taken up by a scan either
  spool->Stop();
  ASSERT_EQ(processor.calls(), 1u);
  EXPECT_TRUE(sn::test::FileExists(root.spool() + "/" + garbage));
  EXPECT_TRUE(sn::test::FileExists(root.spool() + "/" + unknown));
  const std::string text = root.log();
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
  EXPECT_NE(text.find(garbage), std::string::npos);
  EXPECT_NE(text.find(unknown), std::string::npos);
}

TEST_F(SpoolWatcherTest, FinishedRecordingsPresentAtStartAreEachProcessedOnce) {
  for (const char* name : {kVaName, kVbName, kVcName}) root.PutFile(name);
  root.PutFile("305.03.2024 10 15 30 ZOVRAK_VA100001 - 9.wav");
  root.PutFile("105.03.2024 10 15 30 ZOVRAK_VA100001 - 9.wav");
  root.PutFile("play12");
  Start();
  // Late notices of the same renames come after the scan has taken them.
  for (const char* name : {kVaName, kVbName, kVcName})
    notices->Push({{Kind::kRenamedTo, name, 0, false}});
  WaitForCalls(3);
  PeriodicScan();
  spool->Stop();
  const auto counts = processor.counts();
  ASSERT_EQ(counts.size(), 3u);
  for (const auto& [name, n] : counts) EXPECT_EQ(n, 1) << name;
}

// A split call whose recording is gone and whose parts wait: its filing journal stands for it,
// at start too, with the line it was begun with. A link under a recording's name is no
// recording.
TEST_F(SpoolWatcherTest, FilingJournalsAreTakenUpAndLinksAreNot) {
  FilingJournal journal;
  journal.lineName = "Линия из журнала";
  journal.split = true;
  journal.partsWritten = true;
  journal.extensions = {"101", "102"};
  journal.stampsMs = {0, 0};
  journal.units = {FilingUnit{"105.03.2024 10 15 40 ZOVRAK_VA100001 - 5.wav", 100, 1, 0, 1}};
  const std::string splitName = "005.03.2024 10 15 30 ZOVRAK_VA100001 - 5.wav";
  ASSERT_TRUE(WriteJournal(root.spool(), splitName, journal));
  root.PutFile(journal.units[0].name);
  root.PutFile("target");
  ASSERT_EQ(::symlink((root.spool() + "/target").c_str(), (root.spool() + "/" + kVbName).c_str()),
            0);
  Start();
  WaitForCalls(1);
  PeriodicScan();
  spool->Stop();
  const auto jobs = processor.jobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].spoolName, splitName);
  EXPECT_EQ(jobs[0].lineName, "Линия из журнала");
}

TEST_F(SpoolWatcherTest, OverflowRescansTheSpool) {
  Start();
  root.PutFile(kVaName);
  root.PutFile(kVcName);
  notices->Push({{Kind::kOverflow, "", 0, false}});
  WaitForCalls(2);
  spool->Stop();
  EXPECT_EQ(processor.counts().size(), 2u);
}

TEST_F(SpoolWatcherTest, RetryLaterIsTakenAgainByThePeriodicScan) {
  processor.AskRetries(1);
  Start();
  Hand(kVaName);
  WaitForCalls(1);
  EXPECT_TRUE(sn::test::FileExists(root.spool() + "/" + kVaName));
  PeriodicScan();
  WaitForCalls(2);
  spool->Stop();
  EXPECT_EQ(processor.counts()[kVaName], 2);
  EXPECT_FALSE(sn::test::FileExists(root.spool() + "/" + kVaName));
}

TEST_F(SpoolWatcherTest, FailuresAreRetriedUpToTheAttemptBoundThenLeft) {
  processor.Fail(100);
  Start();
  Hand(kVaName);
  WaitForCalls(1);
  for (int scan = 0; scan < 8; ++scan) {
    PeriodicScan();
    WaitForCalls(std::min<size_t>(scan + 2, kMaxProcessAttempts));
  }
  spool->Stop();
  std::vector<int> expected;
  for (int i = 1; i <= kMaxProcessAttempts; ++i) expected.push_back(i);
  EXPECT_EQ(processor.attempts(), expected);
  EXPECT_TRUE(sn::test::FileExists(root.spool() + "/" + kVaName));
  EXPECT_NE(root.log().find(kVaName), std::string::npos);
}

TEST_F(SpoolWatcherTest, ARetryWaitsForItsPause) {
  processor.AskRetries(1);
  spool = nullptr;
  auto fake = std::make_unique<FakeFolderWatcher>();
  notices = fake.get();
  // Scans every 30 s, retries after 60 s: the first scan after the retry leaves it.
  spool = std::make_unique<SpoolWatcher>(
      root.managerDir, processor.Handler(), log, clock,
      SpoolWatcherOptions{2, std::chrono::seconds(30), std::chrono::seconds(60)});
  spool->Start(std::move(fake));
  Hand(kVaName);
  WaitForCalls(1);
  PeriodicScan();
  EXPECT_EQ(processor.calls(), 1u);
  PeriodicScan();
  WaitForCalls(2);
  spool->Stop();
  EXPECT_EQ(processor.attempts(), (std::vector<int>{1, 1}));  // a retry is not a failure
}

TEST_F(SpoolWatcherTest, ARecordingTheProcessorLeftIsNotTakenAgain) {
  processor.LeaveFiles();
  Start();
  Hand(kVaName);
  WaitForCalls(1);
  PeriodicScan();
  notices->Push({{Kind::kOverflow, "", 0, false}});
  PeriodicScan();
  EXPECT_EQ(processor.counts()[kVaName], 1);
  // A new file under that name (the old one gone, another renamed in) is a new recording.
  ::unlink((root.spool() + "/" + kVaName).c_str());
  Hand(kVaName);
  WaitForCalls(2);
  spool->Stop();
  EXPECT_EQ(processor.counts()[kVaName], 2);
}

TEST_F(SpoolWatcherTest, BurstOfRenamesInARealFolderIsProcessedExactlyOnceEach) {
  // Some finished before the start, the rest handed over while the watch runs.
  constexpr int kBefore = 40;
  constexpr int kDuring = 400;
  std::vector<std::string> names;
  for (int i = 0; i < kBefore + kDuring; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "005.03.2024 %02d %02d %02d ZOVRAK_VA100001 - %d.wav",
                  i / 3600 % 24, i / 60 % 60, i % 60, i % 30 + 1);
    names.push_back(name);
  }
  for (int i = 0; i < kBefore; ++i) root.PutFile(names[i]);
  Start(true);
  for (int i = kBefore; i < kBefore + kDuring; ++i) {
    const std::string growing = root.spool() + "/3" + names[i].substr(1);
    sn::test::WriteWholeFile(growing, std::string(64, 'x'));
    ASSERT_EQ(std::rename(growing.c_str(), (root.spool() + "/" + names[i]).c_str()), 0);
  }
  WaitForCalls(names.size());
  spool->Stop();
  const auto counts = processor.counts();
  EXPECT_EQ(counts.size(), names.size());
  for (const auto& name : names) EXPECT_EQ(counts.count(name) ? counts.at(name) : 0, 1) << name;
  EXPECT_TRUE(sn::test::ListFolder(root.spool()).empty());
}

// A link, a FIFO and a folder under recordings' names are no recordings: left alone, each
// told once however often a notice or a scan meets it.
TEST_F(SpoolWatcherTest, ForeignEntriesUnderRecordingNamesAreLoggedOnceAndLeftAlone) {
  root.PutFile("target");
  ASSERT_EQ(::symlink((root.spool() + "/target").c_str(), (root.spool() + "/" + kVbName).c_str()),
            0);
  ASSERT_EQ(::mkfifo((root.spool() + "/" + kVcName).c_str(), 0644), 0);
  Start();
  ASSERT_EQ(::mkdir((root.spool() + "/" + kVaShifted).c_str(), 0755), 0);
  notices->Push({{Kind::kRenamedTo, kVaShifted, 0, true}});
  notices->Push({{Kind::kRenamedTo, kVcName, 0, false}});
  Hand(kVaName);
  WaitForCalls(1);
  PeriodicScan();
  notices->Push({{Kind::kOverflow, "", 0, false}});
  PeriodicScan();
  spool->Stop();
  EXPECT_EQ(processor.calls(), 1u);
  const std::string text = root.log();
  EXPECT_EQ(sn::test::CountOf(text, "(ссылка), оставлен как есть: " + std::string(kVbName)), 1u)
      << text;
  EXPECT_EQ(sn::test::CountOf(text, "(канал), оставлен как есть: " + std::string(kVcName)), 1u)
      << text;
  EXPECT_EQ(sn::test::CountOf(text, "(папка), оставлен как есть: " + std::string(kVaShifted)), 1u)
      << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3) << text;
  struct stat st {};
  EXPECT_EQ(::lstat((root.spool() + "/" + kVbName).c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_TRUE(sn::test::FileExists(root.spool() + "/target"));
}

// Recordings that could not be filed while the spool's disk was full are taken again within
// one poll of space coming back, not after their whole retry pause.
TEST_F(SpoolWatcherTest, RecordingsWaitingForSpaceAreTakenAgainWhenSpaceIsBack) {
  const std::string problems = sn::test::InChild([&]() -> std::string {
    if (!sn::test::MountSmallFolder(root.spool(), "4m")) return sn::test::kNoPrivateMount;
    for (const char* name : {kVaName, kVbName, kVcName}) root.PutFile(name);
    sn::test::FillDisk(root.spool(), "filler");
    processor.AskRetries(3);
    GatedClock gated;  // the scans and the retry pause (30 s) never end; the polls wait here
    gated.Close();
    auto watcher = std::make_unique<SpoolWatcher>(
        root.managerDir, processor.Handler(), log, gated,
        SpoolWatcherOptions{2, std::chrono::seconds(30), std::chrono::seconds(30)});
    watcher->Start(std::make_unique<FakeFolderWatcher>());
    std::string out;
    if (!sn::test::WaitUntil([&] { return processor.calls() == 3 && gated.held() == 1; }))
      return "no poll while the disk is full";
    if (processor.calls() != 3) out += "taken while full; ";
    ::unlink((root.spool() + "/filler").c_str());
    gated.Open();
    if (!sn::test::WaitUntil([&] { return processor.calls() == 6 && watcher->Idle(); }))
      out += "not taken again once space was back; ";
    watcher->Stop();
    for (const auto& [name, count] : processor.counts())
      if (count != 2) out += name + " taken " + std::to_string(count) + "x; ";
    if (sn::test::CountOf(root.log(), "снова есть место") != 1) out += "space back not told once; ";
    return out;
  });
  if (problems == sn::test::kNoPrivateMount) GTEST_SKIP() << problems;
  EXPECT_EQ(problems, "");
}

}  // namespace
}  // namespace sn::manager
