#include "manager/recording_processor.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "common/recording/calls_schema.h"
#include "common/recording/play_notice.h"
#include "common/recording/recording_trailer.h"
#include "common/text/date_time_text.h"
#include "processor_fixture.h"
#include "support/temp_dir.h"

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

TEST_F(ProcessorTest, DatabaseErrorsAreLogged) {
  ManagerSettings s = base;
  s.dbFolder = root / "nodb";
  Use(s);
  const RecordingJob job = Spool(kVb, "2", 44 + 2 * 8000, "Line");
  ASSERT_EQ(processor.Process(job), ProcessResult::kDone);
  EXPECT_TRUE(test::FileExists(DayFolder() + "/Line101530.wav"));
  EXPECT_NE(Log().find("Ошибка базы данных"), std::string::npos);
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
  std::vector<std::string> SpoolRecordings() {
    std::vector<std::string> out;
    for (const auto& name : test::ListFolder(managerDir + "/TempData"))
      if (name.rfind("play", 0) != 0) out.push_back(name);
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

}  // namespace
}  // namespace sn::manager
