#pragma once
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <string>
#include <vector>

#include "common/recording/calls_schema.h"
#include "common/recording/play_notice.h"
#include "common/recording/recording_trailer.h"
#include "common/recording/spool_header.h"
#include "manager/recording_processor.h"
#include "manager/transfer_split.h"
#include "support/call_rows.h"
#include "support/temp_dir.h"

namespace sn::manager {

inline constexpr const char* kVb = "ZOVRAK_VB100001";
inline constexpr const char* kVa = "ZOVRAK_VA100001";
inline constexpr const char* kVc = "ZOVRAK_VC100001";
inline constexpr const char* kStart = "05.03.2024 10 15 30";

// A converter that writes nothing at first and then a given file: for the store's retries.
class ScriptedConverter : public StoreConverter {
 public:
  std::string Convert(const ConvertRequest& r) override {
    ++calls;
    if (!produce) return "/nonexistent/conversion.part";
    const std::string temp = r.dayFolder + "/." + r.storeName + ".test.part";
    test::WriteWholeFile(temp, "converted" + RecordingTrailer(r.tagText));
    return temp;
  }
  bool produce = false;
  int calls = 0;
};

// Hands each conversion to the converter `to` points at: the scripted one unless a test
// installs another.
class RoutedConverter : public StoreConverter {
 public:
  explicit RoutedConverter(StoreConverter* target) : to(target) {}
  std::string Convert(const ConvertRequest& r) override { return to->Convert(r); }
  StoreConverter* to;
};

// A fake clock whose short pauses can be held at a gate: with the gate closed, a pause of
// `gatedUpTo` or less waits until the gate opens (a stop-token pause also ends at its stop);
// longer stop-token pauses (periodic scans) last until their stop. Open by default: then it
// is a FakeClock whose stop-token pauses up to `gatedUpTo` pass at once.
class GatedClock : public FakeClock {
 public:
  static constexpr Duration gatedUpTo{5000};
  void SleepFor(Duration d) override {
    Hold(d, std::stop_token());
    FakeClock::SleepFor(d);
  }
  bool SleepFor(Duration d, std::stop_token stop) override {
    if (d > gatedUpTo) {
      std::unique_lock lock(mu_);
      cv_.wait(lock, stop, [] { return false; });
      return false;
    }
    if (!Hold(d, stop)) return false;
    return FakeClock::SleepFor(d, stop);
  }
  void Close() {
    std::lock_guard lock(mu_);
    open_ = false;
  }
  void Open() {
    std::lock_guard lock(mu_);
    open_ = true;
    cv_.notify_all();
  }
  // Pauses waiting at the closed gate.
  int held() {
    std::lock_guard lock(mu_);
    return held_;
  }

 private:
  bool Hold(Duration d, std::stop_token stop) {
    std::unique_lock lock(mu_);
    if (d > gatedUpTo || open_) return true;
    ++held_;
    const bool opened = cv_.wait(lock, stop, [this] { return open_; });
    --held_;
    return opened;
  }
  std::mutex mu_;
  std::condition_variable_any cv_;
  bool open_ = true;
  int held_ = 0;
};

// Hands jobs to the processor as the spool watcher does: a look-up waiting for its next try
// is handed over again after its pause, which passes on the clock.
class WatcherLikeDriver {
 public:
  WatcherLikeDriver(RecordingProcessor& target, Clock& clock) : target_(target), clock_(clock) {}
  ProcessResult Process(const RecordingJob& job) {
    for (;;) {
      const ProcessResult r = target_.Process(job);
      if (r != ProcessResult::kLookUpLater) return r;
      clock_.SleepFor(kLookupPause);
    }
  }

 private:
  RecordingProcessor& target_;
  Clock& clock_;
};

// A manager folder with its spool and device tables, a store folder and a calls database in a
// temporary root, and a processor working on them.
class ProcessorTest : public ::testing::Test {
 protected:
  ProcessorTest()
      : managerDir(root / "SNManager"),
        log(managerDir, clock),
        rows(log),
        notices(managerDir + "/TempData", noticeLock),
        fileProcessor(Env()),
        processor(fileProcessor, clock) {
    ::mkdir(managerDir.c_str(), 0755);
    ::mkdir((managerDir + "/TempData").c_str(), 0755);
    ::mkdir((root / "rec").c_str(), 0755);
    ::mkdir((root / "db").c_str(), 0755);
    // Device tables at full size, written by hand: VA 5 x 2001, VB and VC 25 x 501.
    std::string va(5 * 2001, '\0'), vb(25 * 501, '\0'), vc(25 * 501, '\0');
    va.replace(5, 15, kVa);
    va[82] = '+';  // the VA recorder's lines are extensions
    vb.replace(5, 15, kVb);
    vb[98] = '-';  // the VB recorder's lines are trunk lines
    vc.replace(5, 15, kVc);
    test::WriteWholeFile(managerDir + "/VA", va);
    test::WriteWholeFile(managerDir + "/VB", vb);
    test::WriteWholeFile(managerDir + "/VC", vc);
    {
      Database db = Database::Create(root / "db/Records.mdb");
      CreateCallsTable(db);
    }
    base.recFolder = root / "rec";
    base.dbFolder = root / "db";
    base.useDb = true;
    base.logging = true;
    base.minLen = 0;
    settings.Replace(base);
  }

  ProcessorEnv Env() {
    return ProcessorEnv{managerDir, settings, lists,     clock, log,
                        rows,       notices,  storeLock, route, splitter};
  }
  void Use(const ManagerSettings& s) { settings.Replace(s); }

  // A finished spool recording: the family's header and then audio bytes.
  RecordingJob Spool(const std::string& serial, const std::string& channel, size_t size,
                     const std::string& lineName, const std::string& start = kStart) {
    const bool vb = serial[8] == 'B';
    const Family family = vb ? Family::kVB : serial[8] == 'C' ? Family::kVC : Family::kVA;
    std::string bytes(size, '\x55');
    const size_t header = SpoolHeaderLength(family);
    if (size >= header)
      bytes.replace(0, header, SpoolHeader(family, static_cast<uint32_t>(size - header)));
    RecordingJob job;
    job.spoolName = "0" + start + " " + serial + " - " + channel + ".wav";
    job.lineName = lineName;
    job.vbFamily = vb;
    job.toneDialling = true;
    test::WriteWholeFile(SpoolPath(job), bytes);
    return job;
  }
  std::string SpoolPath(const RecordingJob& job) const {
    return managerDir + "/TempData/" + job.spoolName;
  }
  std::string DayFolder() const { return root / "rec/VoiceData/20240305"; }

  std::vector<CallRow> Rows() { return test::AllCallRows(root / "db/Records.mdb"); }
  // The 2-second VB recording `job` of line "Line", with a journal beside it that is none the
  // manager can go on from, is filed whole from the start, once, with its row, and no journal
  // is left; the store and the table are emptied again for the next case.
  void ExpectFiledFromTheStart(const RecordingJob& job) {
    ASSERT_EQ(processor.Process(job), ProcessResult::kDone);
    EXPECT_EQ(test::ListFolder(DayFolder()), std::vector<std::string>{"Line101530.wav"});
    EXPECT_EQ(test::ReadWholeFile(DayFolder() + "/Line101530.wav").size(), 44u + 2 * 8000 + 200);
    EXPECT_FALSE(test::FileExists(managerDir + "/TempData/" + JournalName(job.spoolName)));
    EXPECT_FALSE(test::FileExists(SpoolPath(job)));
    EXPECT_EQ(Rows().size(), 1u);
    ::unlink((DayFolder() + "/Line101530.wav").c_str());
    Database db = Database::Open(root / "db/Records.mdb");
    db.Exec("DELETE FROM calls");
  }
  std::vector<std::string> Notices() {
    std::vector<std::string> out;
    for (const auto& name : test::ListFolder(managerDir + "/TempData"))
      if (name.rfind("play", 0) == 0) out.push_back(name);
    return out;
  }
  std::string Log() {
    const std::string path = managerDir + "/" + kManagerLogName;
    return test::FileExists(path) ? test::ReadWholeFile(path) : std::string();
  }
  void AddCall(const std::string& trunk, const std::string& ext, const std::string& number,
               int isLeg = 0, std::chrono::seconds age = std::chrono::seconds(1)) {
    lists.Append(CallEntry{number, ext, "cid", trunk, isLeg, clock.Now() - age});
  }

  test::TempDir root;
  std::string managerDir;
  GatedClock clock;
  SettingsCache settings;
  CallLists lists;
  ManagerLog log;
  SqliteCallRowSink rows;
  InProcessLock noticeLock, storeLock;
  PlayNoticeWriter notices;
  ScriptedConverter converter;
  RoutedConverter route{&converter};
  SpoolTransferSplitter splitter{managerDir, log};
  FileRecordingProcessor fileProcessor;
  WatcherLikeDriver processor;
  ManagerSettings base;
};

}  // namespace sn::manager
