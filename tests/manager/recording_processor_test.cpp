#include "manager/recording_processor.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>

#include <gtest/gtest.h>

#include "common/recording/calls_schema.h"
#include "common/recording/play_notice.h"
#include "common/recording/recording_trailer.h"
#include "common/recording/spool_header.h"
#include "common/text/date_time_text.h"
#include "processor_fixture.h"
#include "support/private_mount.h"
#include "support/temp_dir.h"
#include "support/text_count.h"

namespace sn::manager {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

TEST_F(ProcessorTest, SizeAndLengthLimitsOfTheThreeFamilies) {
  struct Case {
    const char* serial;
    const char* channel;
    size_t size;
    int minLen;
    bool stored;
  };
  const Case cases[] = {
      {kVb, "2", 8044, 0, false},
      {kVb, "2", 8045, 0, true},
      {kVa, "5", 16044, 0, false},
      {kVa, "5", 16045, 1, true},
      {kVc, "31", 16044, 0, false},
      {kVc, "31", 44 + 3 * 16000, 2, true},
      {kVb, "2", 10 * 8000 + 44, 10, false},
      {kVb, "2", 10 * 8000 + 45, 10, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.serial) + " " + std::to_string(c.size));
    ManagerSettings s = base;
    s.minLen = c.minLen;
    Use(s);
    const RecordingJob job = Spool(c.serial, c.channel, c.size, "Line");
    EXPECT_EQ(processor.Process(job), ProcessResult::kDone);
    EXPECT_FALSE(test::FileExists(SpoolPath(job)));
    const std::string stored = DayFolder() + "/Line101530.wav";
    EXPECT_EQ(test::FileExists(stored), c.stored);
    if (test::FileExists(stored)) ::unlink(stored.c_str());
  }
  EXPECT_EQ(Rows().size(), 4u);
  EXPECT_EQ(Notices().size(), 4u);
  EXPECT_NE(Log().find("длиной 8044 байт слишком коротка и удалена"), std::string::npos);
}

TEST_F(ProcessorTest, StoredFileTrailerNoticeAndRow) {
  const RecordingJob job = Spool(kVb, "2", 44 + 66 * 8000, "Ln:1");
  const std::string spoolBytes = test::ReadWholeFile(SpoolPath(job));
  ASSERT_EQ(processor.Process(job), ProcessResult::kDone);

  // The line name loses its separator in the file name, the row keeps it.
  const std::string stored = test::ReadWholeFile(DayFolder() + "/Ln01101530.wav");
  ASSERT_EQ(stored.size(), spoolBytes.size() + 200);
  EXPECT_EQ(stored.substr(0, spoolBytes.size()), spoolBytes);
  const std::string trailer = stored.substr(stored.size() - 200);
  EXPECT_EQ(trailer[0], 'I');
  EXPECT_EQ(trailer[39], '\0');
  EXPECT_EQ(trailer, RecordingTrailer(BuildTagText("", "", "")));

  const std::string notice = test::ReadWholeFile(managerDir + "/TempData/play1");
  ASSERT_EQ(notice.size(), 260u);
  EXPECT_EQ(notice.substr(0, 15), kVb);
  EXPECT_EQ(notice.substr(15, 2), "02");
  EXPECT_EQ(notice.substr(17, 16), "Ln:1            ");
  EXPECT_EQ(notice.substr(33, 19), kStart);
  EXPECT_EQ(notice.substr(52, 8), "00 01 06");
  EXPECT_EQ(notice.substr(60), BuildTagText("", "", ""));

  const auto r = Rows();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0], (CallRow{"Ln:1", "20240305", "10:15:30", "00:01:06", "", 0, "", "", " ", 0}));
}

TEST_F(ProcessorTest, VaDurationIsHalfOfVb) {
  const RecordingJob job = Spool(kVa, "5", 44 + 66 * 8000, "A5");
  ASSERT_EQ(processor.Process(job), ProcessResult::kDone);
  EXPECT_EQ(test::ReadWholeFile(managerDir + "/TempData/play1").substr(15, 2), "05");
  EXPECT_EQ(test::ReadWholeFile(managerDir + "/TempData/play1").substr(52, 8), "00 00 33");
  EXPECT_EQ(Rows().at(0).length, "00:00:33");
}

TEST_F(ProcessorTest, ATakenStoreNameTakesTheNextSecondAndTheRowFollowsIt) {
  ::mkdir((root / "rec/VoiceData").c_str(), 0755);
  ::mkdir(DayFolder().c_str(), 0755);
  test::WriteWholeFile(DayFolder() + "/Line101530.wav", "earlier call");
  const RecordingJob job = Spool(kVb, "2", 44 + 2 * 8000, "Line");
  ASSERT_EQ(processor.Process(job), ProcessResult::kDone);
  EXPECT_EQ(test::ReadWholeFile(DayFolder() + "/Line101530.wav"), "earlier call");
  EXPECT_TRUE(test::FileExists(DayFolder() + "/Line101531.wav"));
  EXPECT_EQ(Rows().at(0).time, "10:15:31");
  EXPECT_EQ(test::ReadWholeFile(managerDir + "/TempData/play1").substr(33, 19),
            "05.03.2024 10 15 31");
}

TEST_F(ProcessorTest, NumberModeOneTwoExtensions) {
  ManagerSettings s = base;
  s.numberMode = 1;
  Use(s);
  AddCall("T1", "102", "5551234", 0, seconds(5));  // the call's main entry
  AddCall("T1", "101", "5551234", 1, seconds(2));  // a further leg, found first
  const RecordingJob job = Spool(kVb, "1", 44 + 20 * 8000, "T1");
  ASSERT_EQ(processor.Process(job), ProcessResult::kDone);

  const std::string stored = test::ReadWholeFile(DayFolder() + "/T1101530.wav");
  EXPECT_EQ(stored.substr(stored.size() - 200),
            RecordingTrailer(BuildTagText("5551234", "101,102", "cid")));
  const auto r = Rows();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0], (CallRow{"T1", "20240305", "10:15:30", "00:00:20", "101", 0, "5551234", "cid",
                           " ", 0}));
  EXPECT_EQ(r[1], (CallRow{"T1", "20240305", "10:15:31", "00:00:00", "102", 2, "5551234", "cid",
                           " ", 0}));
}

TEST_F(ProcessorTest, ExtensionRecordersMatchTheExtension) {
  ManagerSettings s = base;
  s.numberMode = 3;
  Use(s);
  AddCall("T9", "Ext5", "incoming");
  const RecordingJob job = Spool(kVa, "5", 44 + 2 * 16000, "Ext5");
  ASSERT_EQ(processor.Process(job), ProcessResult::kDone);
  EXPECT_EQ(Rows().at(0).number, "incoming");
  EXPECT_EQ(Rows().at(0).ext, "Ext5");
}

TEST_F(ProcessorTest, FailedLookUpIsLoggedAndTheFiltersDecide) {
  struct Case {
    int filter;
    const char* list;
    const char* ext;  // nullptr: no call in the lists
    bool stored;
  };
  const Case cases[] = {
      {0, "101", "101", false}, {0, "101", "102", true},  {0, "101", nullptr, true},
      {1, "101", "101", true},  {1, "101", "102", false}, {1, "101", nullptr, false},
      {2, "101", "101", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.filter) + " " + (c.ext ? c.ext : "none"));
    ManagerSettings s = base;
    s.numberMode = 1;
    s.recFilter = c.filter;
    s.excludeList = c.list;
    s.includeList = c.list;
    Use(s);
    if (c.ext) AddCall("T1", c.ext, "555");
    const RecordingJob job = Spool(kVb, "1", 44 + 2 * 8000, "T1");
    EXPECT_EQ(processor.Process(job), ProcessResult::kDone);
    EXPECT_FALSE(test::FileExists(SpoolPath(job)));
    const std::string stored = DayFolder() + "/T1101530.wav";
    EXPECT_EQ(test::FileExists(stored), c.stored);
    ::unlink(stored.c_str());
  }
  EXPECT_NE(Log().find(" Нет новой записи с CO T1. Есть записи с CO:\n"), std::string::npos);
}

TEST_F(ProcessorTest, OutsideTextsLoseTheirControlCharacters) {
  ManagerSettings s = base;
  s.numberMode = 1;
  Use(s);
  lists.Append(CallEntry{std::string("55\0"
                                     "5\r\n",
                                     6),
                         "1\t1", "c\x01id", "T1", 0, clock.Now()});
  const RecordingJob job = Spool(kVb, "1", 44 + 2 * 8000, "T1");
  ASSERT_EQ(processor.Process(job), ProcessResult::kDone);
  const auto r = Rows();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].number, "55 5  ");
  EXPECT_EQ(r[0].ext, "1 1");
  EXPECT_EQ(r[0].callerId, "c id");
  const std::string notice = test::ReadWholeFile(managerDir + "/TempData/play1");
  EXPECT_EQ(notice.find('\0'), std::string::npos);
  EXPECT_EQ(notice.substr(64, 6), "55 5  ");
}

TEST_F(ProcessorTest, AnUnreachableStoreKeepsTheRecordingUntilItIsBack) {
  ManagerSettings s = base;
  s.recFolder = root / "offline";
  Use(s);
  RecordingJob job = Spool(kVb, "2", 44 + 3 * 8000, "Line");
  const std::string bytes = test::ReadWholeFile(SpoolPath(job));
  EXPECT_EQ(processor.Process(job), ProcessResult::kRetryLater);
  EXPECT_EQ(test::ReadWholeFile(SpoolPath(job)), bytes);
  EXPECT_TRUE(Notices().empty());
  EXPECT_NE(Log().find("оставлена в TempData"), std::string::npos);

  // The store folder exists but its "VoiceData" is no folder: still nothing is lost.
  ::mkdir(s.recFolder.c_str(), 0755);
  test::WriteWholeFile(s.recFolder + "/VoiceData", "not a folder");
  job.attempt = 2;
  EXPECT_EQ(processor.Process(job), ProcessResult::kRetryLater);
  EXPECT_EQ(test::ReadWholeFile(SpoolPath(job)), bytes);

  ::unlink((s.recFolder + "/VoiceData").c_str());
  job.attempt = 3;
  EXPECT_EQ(processor.Process(job), ProcessResult::kDone);
  EXPECT_FALSE(test::FileExists(SpoolPath(job)));
  EXPECT_TRUE(test::FileExists(s.recFolder + "/VoiceData/20240305/Line101530.wav"));
  EXPECT_EQ(Rows().size(), 1u);
}

TEST_F(ProcessorTest, AFailedStoreKeepsTheNumbersForTheNextTry) {
  ManagerSettings s = base;
  s.numberMode = 1;
  s.fmt1 = std::string("\x31\x00", 2) + std::string(16, '\0');  // GSM 6.10: converted
  Use(s);
  AddCall("T1", "101", "555");
  RecordingJob job = Spool(kVb, "1", 44 + 2 * 8000, "T1");
  EXPECT_EQ(processor.Process(job), ProcessResult::kFailed);
  EXPECT_TRUE(test::FileExists(SpoolPath(job)));
  EXPECT_TRUE(Rows().empty());

  converter.produce = true;
  job.attempt = 2;
  EXPECT_EQ(processor.Process(job), ProcessResult::kDone);
  EXPECT_FALSE(test::FileExists(SpoolPath(job)));
  const std::string stored = test::ReadWholeFile(DayFolder() + "/T1101530.wav");
  EXPECT_EQ(stored.substr(0, 9), "converted");
  EXPECT_EQ(Rows().at(0).number, "555");
  EXPECT_EQ(Rows().at(0).ext, "101");
}

TEST_F(ProcessorTest, FailuresAreRetriedABoundedNumberOfTimes) {
  const RecordingJob bad{"0bad name", "Line", true, true, kMaxProcessAttempts};
  EXPECT_EQ(processor.Process(bad), ProcessResult::kFailed);
  EXPECT_NE(Log().find("не обработана после 5 попыток"), std::string::npos);
}

TEST_F(ProcessorTest, ADatabaseErrorIsLoggedAndTheRowsAreEnteredAtTheNextTry) {
  ManagerSettings s = base;
  s.dbFolder = root / "nodb";
  Use(s);
  RecordingJob job = Spool(kVb, "2", 44 + 2 * 8000, "Line");
  ASSERT_EQ(processor.Process(job), ProcessResult::kRetryLater);
  EXPECT_TRUE(test::FileExists(DayFolder() + "/Line101530.wav"));
  EXPECT_NE(Log().find("Ошибка базы данных"), std::string::npos);

  Use(base);
  job.attempt = 2;
  ASSERT_EQ(processor.Process(job), ProcessResult::kDone);
  EXPECT_EQ(Rows().size(), 1u);
  EXPECT_EQ(Notices().size(), 1u);  // announced once
  EXPECT_EQ(test::ReadWholeFile(DayFolder() + "/Line101530.wav").size(), 44u + 2 * 8000 + 200);
  EXPECT_FALSE(test::FileExists(DayFolder() + "/Line101531.wav"));
}

TEST_F(ProcessorTest, ToneNumbersOnlyForVb) {
  ManagerSettings s = base;
  s.numberMode = 2;
  Use(s);
  const RecordingJob job = Spool(kVa, "5", 44 + 3 * 16000, "A5");
  ASSERT_EQ(processor.Process(job), ProcessResult::kDone);
  EXPECT_EQ(Rows().at(0).number, "");
}

// A transferred call on the trunk T1 of the VB recorder: its leg to extension 102 ended 25.5 s
// after the start (the entry the CTI follower noted last), the call itself went to 101.
class TransferredCallTest : public ProcessorTest {
 protected:
  TransferredCallTest() {
    const auto start = FromLocal(LocalDateTime{2024, 3, 5, 10, 15, 30});
    clock.Set(start + seconds(30));
    lists.Append(CallEntry{"5551234", "101", "cid", "T1", 0, start + seconds(3)});
    lists.Append(CallEntry{"5551234", "102", "cid", "T1", 1, start + milliseconds(25500)});
  }
  // 40 s of VB audio, each second its own byte value, so that every slice is told apart.
  RecordingJob TransferredSpool() {
    const RecordingJob job = Spool(kVb, "1", 44 + 40 * 8000, "T1");
    std::string bytes = test::ReadWholeFile(SpoolPath(job));
    for (size_t i = 44; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i - 44) / 8000 + 1);
    test::WriteWholeFile(SpoolPath(job), bytes);
    audio = bytes.substr(44);
    return job;
  }
  ManagerSettings Cti(bool split) {
    ManagerSettings s = base;
    s.numberMode = 3;
    s.splitTransfers = split;
    return s;
  }
  // Recordings and parts; notices and the filing journal are not counted.
  std::vector<std::string> SpoolRecordings() {
    std::vector<std::string> out;
    for (const auto& name : test::ListFolder(managerDir + "/TempData"))
      if (name.rfind("play", 0) != 0 && name[0] != 'j' && name[0] != '.') out.push_back(name);
    return out;
  }
  std::string audio;
};

TEST_F(TransferredCallTest, SplitPartsAreStoredWithRowsOfIext0Then1) {
  Use(Cti(true));
  const RecordingJob job = TransferredSpool();
  ASSERT_EQ(processor.Process(job), ProcessResult::kDone);

  EXPECT_TRUE(SpoolRecordings().empty());
  const std::string first = test::ReadWholeFile(DayFolder() + "/T1101530.wav");
  const std::string second = test::ReadWholeFile(DayFolder() + "/T1101555.wav");
  ASSERT_EQ(first.size(), 44u + 25 * 8000 + 200);
  ASSERT_EQ(second.size(), 44u + 15 * 8000 + 200);
  EXPECT_TRUE(first.substr(44, 25 * 8000) == audio.substr(0, 25 * 8000));
  EXPECT_TRUE(second.substr(44, 15 * 8000) == audio.substr(25 * 8000));
  EXPECT_EQ(first.substr(first.size() - 200),
            RecordingTrailer(BuildTagText("5551234", "102", "cid")));
  EXPECT_EQ(second.substr(second.size() - 200),
            RecordingTrailer(BuildTagText("5551234", "101", "cid")));

  const auto r = Rows();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0], (CallRow{"T1", "20240305", "10:15:30", "00:00:25", "102", 0, "5551234", "cid",
                           " ", 0}));
  EXPECT_EQ(r[1], (CallRow{"T1", "20240305", "10:15:55", "00:00:15", "101", 1, "5551234", "cid",
                           " ", 0}));
  EXPECT_EQ(Notices().size(), 2u);
}

TEST_F(TransferredCallTest, AStoredWholeCallHasARowPerLegOfIext0Then2) {
  Use(Cti(false));
  const RecordingJob job = TransferredSpool();
  ASSERT_EQ(processor.Process(job), ProcessResult::kDone);

  EXPECT_TRUE(SpoolRecordings().empty());
  const std::string stored = test::ReadWholeFile(DayFolder() + "/T1101530.wav");
  EXPECT_EQ(stored.size(), 44u + 40 * 8000 + 200);
  EXPECT_EQ(stored.substr(stored.size() - 200),
            RecordingTrailer(BuildTagText("5551234", "102,101", "cid")));
  const auto r = Rows();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0], (CallRow{"T1", "20240305", "10:15:30", "00:00:25", "102", 0, "5551234", "cid",
                           " ", 0}));
  EXPECT_EQ(r[1], (CallRow{"T1", "20240305", "10:15:55", "00:00:15", "101", 2, "5551234", "cid",
                           " ", 0}));
}

TEST_F(TransferredCallTest, APartTheFilterLeavesOutIsDeletedFromTheSpool) {
  ManagerSettings s = Cti(true);
  s.recFilter = 0;
  s.excludeList = "102";
  Use(s);
  const RecordingJob job = TransferredSpool();
  ASSERT_EQ(processor.Process(job), ProcessResult::kDone);

  EXPECT_TRUE(SpoolRecordings().empty());
  EXPECT_FALSE(test::FileExists(DayFolder() + "/T1101530.wav"));
  const std::string second = test::ReadWholeFile(DayFolder() + "/T1101555.wav");
  EXPECT_TRUE(second.substr(44, 15 * 8000) == audio.substr(25 * 8000));
  const auto r = Rows();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].ext, "101");
  EXPECT_EQ(r[0].time, "10:15:55");
}

TEST_F(TransferredCallTest, APartThatWaitsAfterALeftOutFirstPartIsStoredAtTheNextTry) {
  ManagerSettings s = Cti(true);
  s.recFilter = 0;
  s.excludeList = "102";
  s.fmt1 = std::string("\x31\x00", 2) + std::string(16, '\0');  // GSM 6.10: converted
  Use(s);
  RecordingJob job = TransferredSpool();
  EXPECT_EQ(processor.Process(job), ProcessResult::kFailed);
  ASSERT_EQ(SpoolRecordings().size(), 1u);  // the second part waits; the first is gone

  converter.produce = true;
  job.attempt = 2;
  ASSERT_EQ(processor.Process(job), ProcessResult::kDone);
  EXPECT_TRUE(SpoolRecordings().empty());
  EXPECT_FALSE(test::FileExists(DayFolder() + "/T1101530.wav"));
  EXPECT_EQ(test::ReadWholeFile(DayFolder() + "/T1101555.wav").substr(0, 9), "converted");
  const auto r = Rows();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].ext, "101");
  EXPECT_EQ(r[0].time, "10:15:55");
}

// The manager killed at each step of filing, several rounds, whole and split calls: a later
// try (as after a restart: a processor of its own) files every call once, with one trailer
// each and every row, and leaves nothing behind in the spool.
class FilingKillTest : public TransferredCallTest {
 protected:
  // Runs the processing of `job` in a child process that is killed with SIGKILL when `step`
  // is reached; true when it was killed there.
  bool KillAt(const RecordingJob& job, const std::string& step) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      FileRecordingProcessor child(ProcessorEnv{managerDir, settings, lists, clock, log, rows,
                                                notices, storeLock, route, splitter,
                                                [&](const char* reached) {
                                                  if (step == reached) ::raise(SIGKILL);
                                                }});
      child.Process(job);
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  }
  // A stored file holds its audio and exactly one trailer.
  void ExpectOneTrailer(const std::string& path, size_t audioBytes, const std::string& tag) {
    SCOPED_TRACE(path);
    const std::string stored = test::ReadWholeFile(path);
    ASSERT_EQ(stored.size(), 44u + audioBytes + 200);
    EXPECT_EQ(stored.substr(stored.size() - 200), RecordingTrailer(tag));
  }
};

TEST_F(FilingKillTest, EveryCallIsStoredOnceWithOneTrailerAndItsRows) {
  struct Case {
    bool split;
    const char* step;
  };
  const Case cases[] = {
      {false, "journal"}, {false, "trailer"},  {false, "stored"}, {false, "announced"},
      {false, "entered"}, {true, "journal"},   {true, "parts"},   {true, "trailer"},
      {true, "stored"},   {true, "announced"}, {true, "entered"},
  };
  for (int round = 0; round < 2; ++round) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.split ? "split " : "whole ") + c.step + " round " +
                   std::to_string(round));
      Use(Cti(c.split));
      // The call lists as the CTI follower left them; the kill consumed nothing of them yet.
      lists.Clear();
      const auto start = FromLocal(LocalDateTime{2024, 3, 5, 10, 15, 30});
      lists.Append(CallEntry{"5551234", "101", "cid", "T1", 0, start + seconds(3)});
      lists.Append(CallEntry{"5551234", "102", "cid", "T1", 1, start + milliseconds(25500)});
      const RecordingJob job = TransferredSpool();
      ASSERT_TRUE(KillAt(job, c.step));

      // The restarted manager goes on; the lists it would find hold nothing of this call.
      lists.Clear();
      {
        FileRecordingProcessor restarted(ProcessorEnv{managerDir, settings, lists, clock, log, rows,
                                                      notices, storeLock, route, splitter});
        restarted.AtStart();
        RecordingJob again = job;
        again.lineName = "T1";
        ASSERT_EQ(restarted.Process(again), ProcessResult::kDone);
      }

      // Nothing but the notices is left, neither journals nor their temporaries.
      for (const auto& name : test::ListFolder(managerDir + "/TempData"))
        EXPECT_EQ(name.rfind("play", 0), 0u) << name;
      EXPECT_EQ(test::ListFolder(DayFolder()).size(), c.split ? 2u : 1u);
      const auto r = Rows();
      ASSERT_EQ(r.size(), 2u);
      if (c.split) {
        ExpectOneTrailer(DayFolder() + "/T1101530.wav", 25 * 8000,
                         BuildTagText("5551234", "102", "cid"));
        ExpectOneTrailer(DayFolder() + "/T1101555.wav", 15 * 8000,
                         BuildTagText("5551234", "101", "cid"));
        EXPECT_EQ(r[0].iext, 0);
        EXPECT_EQ(r[1].iext, 1);
      } else {
        ExpectOneTrailer(DayFolder() + "/T1101530.wav", 40 * 8000,
                         BuildTagText("5551234", "102,101", "cid"));
        EXPECT_EQ(r[0].iext, 0);
        EXPECT_EQ(r[1].iext, 2);
      }
      EXPECT_EQ(r[0].number, "5551234");

      // Ready for the next case.
      for (const auto& name : test::ListFolder(DayFolder()))
        ::unlink((DayFolder() + "/" + name).c_str());
      for (const auto& name : test::ListFolder(managerDir + "/TempData"))
        ::unlink((managerDir + "/TempData/" + name).c_str());
      Database db = Database::Open(root / "db/Records.mdb");
      db.Exec("DELETE FROM calls");
    }
  }
}

// A kill after the trailer and before the move: the next try does not append it again.
TEST_F(ProcessorTest, ASpoolFileEndingWithItsTrailerIsNotExtendedAgain) {
  const RecordingJob job = Spool(kVb, "2", 44 + 2 * 8000, "Line");
  const std::string tag = BuildTagText("", "", "");
  test::WriteWholeFile(SpoolPath(job), test::ReadWholeFile(SpoolPath(job)) + RecordingTrailer(tag));
  ASSERT_EQ(processor.Process(job), ProcessResult::kDone);
  EXPECT_EQ(test::ReadWholeFile(DayFolder() + "/Line101530.wav").size(), 44u + 2 * 8000 + 200);
}

// A kill while the first journal was written leaves one that does not read: the recording,
// still in the spool, is filed from the start, once, with its row, and that journal replaced.
TEST_F(ProcessorTest, AFirstJournalCutShortCountsAsNone) {
  for (const char* torn : {"", "line\tLine\nvb\t1\nnum"}) {
    SCOPED_TRACE(torn);
    const RecordingJob job = Spool(kVb, "2", 44 + 2 * 8000, "Line");
    const std::string journal = managerDir + "/TempData/" + JournalName(job.spoolName);
    test::WriteWholeFile(journal, torn);
    ExpectFiledFromTheStart(job);
  }
}

// A journal naming a file outside the spool folder is none the manager wrote: that file stays
// where it is, and the recording is filed from the start as though no journal were there.
TEST_F(ProcessorTest, AJournalNamingAFileOutsideTheSpoolReadsAsNone) {
  const std::string outside = managerDir + "/outside.wav";
  for (const char* name : {"../outside.wav", "..", "/etc/hostname"}) {
    SCOPED_TRACE(name);
    test::WriteWholeFile(outside, "not a recording");
    struct stat st {};
    ASSERT_EQ(::stat(outside.c_str(), &st), 0);
    const RecordingJob job = Spool(kVb, "2", 44 + 2 * 8000, "Line");
    FilingJournal planted;
    planted.lineName = "Line";
    planted.vbFamily = true;
    planted.units = {FilingUnit{name, 15, static_cast<uint64_t>(st.st_ino), 0, -1}};
    const std::string journal = managerDir + "/TempData/" + JournalName(job.spoolName);
    test::WriteWholeFile(journal, JournalText(planted));
    ExpectFiledFromTheStart(job);
    EXPECT_EQ(test::ReadWholeFile(outside), "not a recording");
  }
}

// No room in the store for a converted file: the recording waits in the spool as it was, and is
// not stored unconverted instead.
TEST_F(ProcessorTest, NoRoomForAConversionMeansWaitAndTryAgain) {
  class FullStore : public StoreConverter {
   public:
    std::string Convert(const ConvertRequest& r) override {
      if (r.storeError) *r.storeError = ENOSPC;
      return std::string();
    }
  } full;
  ManagerSettings s = base;
  s.fmt1 = std::string("\x31\x00", 2) + std::string(16, '\0');  // GSM 6.10: converted
  Use(s);
  route.to = &full;
  RecordingJob job = Spool(kVb, "2", 44 + 2 * 8000, "Line");
  const std::string before = test::ReadWholeFile(SpoolPath(job));
  EXPECT_EQ(processor.Process(job), ProcessResult::kRetryLater);
  EXPECT_EQ(test::ReadWholeFile(SpoolPath(job)), before);
  EXPECT_FALSE(test::FileExists(DayFolder() + "/Line101530.wav"));
  EXPECT_TRUE(Rows().empty());

  converter.produce = true;
  route.to = &converter;
  job.attempt = 2;
  ASSERT_EQ(processor.Process(job), ProcessResult::kDone);
  EXPECT_EQ(test::ReadWholeFile(DayFolder() + "/Line101530.wav").substr(0, 9), "converted");
  EXPECT_EQ(Rows().size(), 1u);
}

// The notice of a part comes after its store and names the second it was stored under.
TEST_F(TransferredCallTest, APartsNoticeNamesItsStoredTime) {
  Use(Cti(true));
  ::mkdir((root / "rec/VoiceData").c_str(), 0755);
  ::mkdir(DayFolder().c_str(), 0755);
  test::WriteWholeFile(DayFolder() + "/T1101555.wav", "earlier call");
  const RecordingJob job = TransferredSpool();
  ASSERT_EQ(processor.Process(job), ProcessResult::kDone);
  EXPECT_TRUE(test::FileExists(DayFolder() + "/T1101556.wav"));
  std::vector<std::string> starts;
  for (const auto& n : Notices())
    starts.push_back(test::ReadWholeFile(managerDir + "/TempData/" + n).substr(33, 19));
  std::sort(starts.begin(), starts.end());
  EXPECT_EQ(starts, (std::vector<std::string>{"05.03.2024 10 15 30", "05.03.2024 10 15 56"}));
  EXPECT_EQ(Rows().at(1).time, "10:15:56");
}

// Random bytes, a header claiming more than the file holds, a symbolic link: left where they
// are, with a line in the log, never filed and never deleted.
TEST_F(ProcessorTest, SpoolEntriesThatAreNoRecordingsStayInTheSpool) {
  const std::string outside = root / "outside.wav";
  test::WriteWholeFile(outside, std::string(20000, 'x'));
  struct Case {
    const char* name;
    std::string bytes;  // empty: a link to `outside`
  };
  std::string claims = SpoolHeader(Family::kVB, 0xFFFFFFF0u - 36, 0xFFFFFFF0u);
  claims += std::string(20000, '\x80');
  const Case cases[] = {
      {"random", std::string(20000, '\x13')},
      {"claims", claims},
      {"link", ""},
  };
  int second = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string start = "05.03.2024 10 16 0" + std::to_string(second++);
    RecordingJob job = Spool(kVb, "2", 100, "Line", start);
    ::unlink(SpoolPath(job).c_str());
    if (c.bytes.empty())
      ASSERT_EQ(::symlink(outside.c_str(), SpoolPath(job).c_str()), 0);
    else
      test::WriteWholeFile(SpoolPath(job), c.bytes);
    EXPECT_EQ(processor.Process(job), ProcessResult::kDone);
    struct stat st {};
    EXPECT_EQ(::lstat(SpoolPath(job).c_str(), &st), 0);
  }
  EXPECT_EQ(test::ReadWholeFile(outside), std::string(20000, 'x'));
  EXPECT_TRUE(!test::FileExists(DayFolder()) || test::ListFolder(DayFolder()).empty());
  EXPECT_TRUE(Rows().empty());
  EXPECT_NE(Log().find("не начинается заголовком WAV"), std::string::npos);
  EXPECT_NE(Log().find("не обычный файл"), std::string::npos);
}

// A stop hands over each open call as its last write leaves it: a VA or VC call 0.6 s old
// holds 9600 bytes of audio, more than the smallest size and less than the minimum length.
// Such a call is dropped by the minimum length, and says so; none is dropped without a line.
TEST_F(ProcessorTest, ACallCutShortByAStopIsDroppedByTheMinimumLengthWithALogLine) {
  struct Case {
    const char* serial;
    const char* channel;
    size_t size;
    int minLen;
    const char* seconds;
  };
  const Case cases[] = {
      {kVa, "5", 46 + 9600, 0, "(1 с)"},
      {kVc, "31", 46 + 11200, 1, "(1 с)"},
      {kVb, "2", 44 + 12000, 2, "(2 с)"},
  };
  int second = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.serial);
    ManagerSettings s = base;
    s.minLen = c.minLen;
    Use(s);
    const RecordingJob job =
        Spool(c.serial, c.channel, c.size, "Line", "05.03.2024 10 15 3" + std::to_string(second++));
    EXPECT_EQ(processor.Process(job), ProcessResult::kDone);
    EXPECT_FALSE(test::FileExists(SpoolPath(job)));
    EXPECT_NE(Log().find(" Запись " + job.spoolName + " длиной " + std::to_string(c.size) +
                         " байт короче минимальной длины звонка " + c.seconds + " и удалена"),
              std::string::npos)
        << Log();
  }
  EXPECT_TRUE(Rows().empty());
}

// With the spool's disk full the calls of every line are handed over holding no audio: they
// are logged as lost for lack of space, once per line, not as too short; once there is room
// again a short call is too short again.
TEST_F(ProcessorTest, CallsCutByAFullSpoolAreLostForLackOfSpaceOncePerLine) {
  const std::string problems = test::InChild([&]() -> std::string {
    const std::string spool = managerDir + "/TempData";
    if (!test::MountSmallFolder(spool, "4m")) return test::kNoPrivateMount;
    std::vector<RecordingJob> jobs;
    for (int i = 0; i < 3; ++i) {
      const std::string start = "05.03.2024 10 20 0" + std::to_string(i);
      jobs.push_back(Spool(kVa, "5", 46, "Line", start));
      jobs.push_back(Spool(kVb, "2", 44, "Line", start));
    }
    test::FillDisk(spool, "filler");
    std::string out;
    for (const RecordingJob& job : jobs) {
      if (processor.Process(job) != ProcessResult::kDone)
        out += "not done: " + job.spoolName + "; ";
      if (test::FileExists(SpoolPath(job))) out += "still there: " + job.spoolName + "; ";
    }
    const std::string full = Log();
    if (test::CountOf(full, "потеряна: на диске TempData нет места") != 2 ||
        test::CountOf(full, "о следующих потерях линии " + std::string(kVa) + " - 05") != 1 ||
        test::CountOf(full, "о следующих потерях линии " + std::string(kVb) + " - 02") != 1)
      out += "not one loss line per line; ";
    if (test::CountOf(full, "коротка") != 0) out += "told too short; ";
    ::unlink((spool + "/filler").c_str());
    const RecordingJob shortCall = Spool(kVa, "5", 46, "Line", "05.03.2024 10 21 00");
    processor.Process(shortCall);
    if (test::CountOf(Log(), "слишком коротка и удалена") != 1)
      out += "short call not told short; ";
    return out.empty() ? out : out + "log:\n" + Log();
  });
  if (problems == test::kNoPrivateMount) GTEST_SKIP() << problems;
  EXPECT_EQ(problems, "");
}

}  // namespace
}  // namespace sn::manager
