/*
 * Drives a SpoolRecorder over a temporary spool folder with a clock the tests set by hand, then
 * compares file names, file bytes and log text exactly. A recording grows under a name whose first
 * character is '3', and handing it over renames it to '0'. StoreSample keeps audio in a ring,
 * while FlushRecordings and StopRecording bring it to the file and correct the sizes in the
 * header. The hand-over may still be running when StopRecording returns, so tests call
 * WaitForHandOvers before they look at finished files. File names carry the start second, so the
 * standing clock makes recordings of one line compete for names.
 */
#include "service/spool_recorder.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include "common/recording/spool_name.h"
#include "spool_test_support.h"

namespace sn::service {
namespace {

using sn::test::FileExists;
using sn::test::ListFolder;
using sn::test::ReadWholeFile;
using sn::test::WriteWholeFile;
using namespace sn::service::test;

const char* SerialOf(Family family) {
  switch (family) {
    case Family::kVA:
      return "ZOVRAK_VA100001";
    case Family::kVB:
      return "ZOVRAK_VB000042";
    default:
      return "ZOVRAK_VC000007";
  }
}

// Spells the name out without RecordingFileName, so a change of format there shows up as a failure
// here. The date is fixed to the day the tests' clock stands on: Name('3', "09 05 02",
// "ZOVRAK_VA100001", "7") gives "307.03.2026 09 05 02 ZOVRAK_VA100001 - 7.wav".
std::string Name(char state, const char* time, const std::string& serial, const char* channel) {
  return std::string(1, state) + "07.03.2026 " + time + " " + serial + " - " + channel + ".wav";
}

// Feeds `audio` into a line frame by frame, flushing the line's group every `flushEvery`
// frames (0: never), and checks after every flush that the header tells the file's size.
void Feed(SpoolRecorder& rec, int line, int groupFirst, int groupCount,
          const std::vector<uint8_t>& audio, size_t flushEvery) {
  const Family family = rec.context().family;
  const size_t step = FrameBytes(family);
  size_t frames = 0;
  // A tail shorter than one frame is not stored, so `audio` should be a whole number of frames
  // long for the callers' byte comparisons to hold.
  for (size_t i = 0; i + step <= audio.size(); i += step) {
    rec.StoreSample(line, audio.data() + i);
    // Frames after the last full period stay unflushed for StopRecording to write: 50000 frames at
    // a period of 7000 give seven flushes, and 1000 frames are left over.
    if (flushEvery != 0 && ++frames % flushEvery == 0) {
      rec.FlushRecordings(groupFirst, groupCount);
      const std::string file = ReadWholeFile(rec.channel(line).filePath);
      // `i` is the offset of the frame just stored, so the file must hold everything up to and
      // including that frame. A failing ASSERT here leaves Feed only; the calling test goes on.
      const size_t written = i + step;
      ASSERT_EQ(file.size(), SpoolHeaderLen(family) + written);
      ASSERT_EQ(file.substr(0, SpoolHeaderLen(family)),
                ExpectedHeader(family, static_cast<uint32_t>(written)));
    }
  }
}

struct CallCase {
  Family family;
  int line;
  const char* channel;
  size_t frames;
  size_t flushEvery;
};

// Indexes kFamily by the enumerator's value, so the array must follow the order of Family.
// GoogleTest needs names that are unique within the suite and made of letters, digits and
// underscores; two cases with the same family, line and kind of length would clash.
std::string CallName(const ::testing::TestParamInfo<CallCase>& info) {
  static const char* const kFamily[] = {"VA", "VB", "VC"};
  return std::string(kFamily[static_cast<int>(info.param.family)]) + "_line" +
         std::to_string(info.param.line) + (info.param.flushEvery ? "_long" : "_short");
}

class WholeCall : public ::testing::TestWithParam<CallCase> {};

TEST_P(WholeCall, HandedOverFileHoldsHeaderAndEveryByteInOrder) {
  const CallCase c = GetParam();
  SpoolFixture fx;
  auto rec = fx.Recorder(c.family, SerialOf(c.family));
  const int groupFirst = c.family == Family::kVC ? (c.line - 1) / 2 * 2 + 1 : 1;
  const int groupCount = c.family == Family::kVC ? 2 : InfoOf(c.family).lines;

  rec->StartRecording(c.line);
  const std::string growing = Name('3', "09 05 02", SerialOf(c.family), c.channel);
  EXPECT_EQ(rec->channel(c.line).filePath, fx.spool() + "/" + growing);
  EXPECT_EQ(rec->channel(c.line).startText, "07.03.2026 09 05 02");
  const auto audio = Audio(c.frames * FrameBytes(c.family), c.line);
  Feed(*rec, c.line, groupFirst, groupCount, audio, c.flushEvery);
  rec->StopRecording(c.line);
  EXPECT_FALSE(rec->IsRecording(c.line));
  rec->WaitForHandOvers();

  const std::string finished = Name('0', "09 05 02", SerialOf(c.family), c.channel);
  // The exact listing also proves that the '3' name is gone and that no second file was left
  // behind.
  EXPECT_EQ(ListFolder(fx.spool()), std::vector<std::string>{finished});
  EXPECT_EQ(ReadWholeFile(fx.spool() + "/" + finished),
            ExpectedHeader(c.family, static_cast<uint32_t>(audio.size())) + AsText(audio));
  EXPECT_EQ(fx.log(), "");
}

// The VB case shows the wrap: a frame is one byte and the ring holds 32000, which is no multiple
// of 7000, so a flush period has to run across the ring's end. Its twelve flushes cover 84000
// bytes, and the stop writes the last 6000.
INSTANTIATE_TEST_SUITE_P(
    Calls, WholeCall,
    ::testing::Values(
        // Shorter than a flush period: the stop alone writes everything.
        CallCase{Family::kVA, 7, "7", 3000, 0}, CallCase{Family::kVB, 4, "4", 3000, 0},
        CallCase{Family::kVC, 6, "32", 3000, 0},
        // Longer than the ring, flushed at a period that makes the ring wrap inside one.
        CallCase{Family::kVA, 30, "30", 50000, 7000}, CallCase{Family::kVB, 2, "2", 90000, 7000},
        CallCase{Family::kVC, 1, "11", 50000, 7000}),
    CallName);

TEST(SpoolRecorder, NewFileHeaders) {
  SpoolFixture fx;
  auto va = fx.Recorder(Family::kVA, "ZOVRAK_VA100001");
  va->StartRecording(1);
  // Eight seconds of A-law claimed before the first flush.
  EXPECT_EQ(ReadWholeFile(va->channel(1).filePath), ExpectedHeader(Family::kVA, 128038, 128000));
}

TEST(SpoolRecorder, VbLinesShareTheSizesOfTheLatestRewrite) {
  SpoolFixture fx;
  auto vb = fx.Recorder(Family::kVB, "ZOVRAK_VB000042");
  vb->StartRecording(1);
  EXPECT_EQ(ReadWholeFile(vb->channel(1).filePath), ExpectedHeader(Family::kVB, 0, 0));
  const auto audio = Audio(8000, 1);
  for (uint8_t b : audio) vb->StoreSample(1, &b);
  vb->FlushRecordings(1, 4);
  vb->StartRecording(3);
  EXPECT_EQ(ReadWholeFile(vb->channel(3).filePath), ExpectedHeader(Family::kVB, 8036, 8000));
  const uint8_t b = 0x80;
  vb->StoreSample(3, &b);
  vb->FlushRecordings(1, 4);  // line 3 was written last
  vb->StartRecording(4);
  EXPECT_EQ(ReadWholeFile(vb->channel(4).filePath), ExpectedHeader(Family::kVB, 37, 1));
}

TEST(SpoolRecorder, RingOverrunKeepsTheNewestBytesAndAMatchingHeader) {
  SpoolFixture fx;
  auto vb = fx.Recorder(Family::kVB, "ZOVRAK_VB000042");
  vb->StartRecording(2);
  const auto audio = Audio(40000, 9);  // more than the 32000-byte ring between flushes
  for (uint8_t b : audio) vb->StoreSample(2, &b);
  const std::string path = vb->channel(2).filePath;
  vb->FlushRecordings(1, 4);
  // Of the 40000 bytes the oldest 8000 are overwritten before the flush, so the file starts at
  // offset 8000, and the header must tell the 32000 bytes kept, not the 40000 stored.
  EXPECT_EQ(ReadWholeFile(path), ExpectedHeader(Family::kVB, 32000) + AsText(audio, 8000));
}

TEST(SpoolRecorder, TwoRecordingsOfOneLineInOneSecondBothSurvive) {
  SpoolFixture fx;
  const std::string serial = "ZOVRAK_VA100001";
  auto rec = fx.Recorder(Family::kVA, serial);
  const auto first = Audio(2000, 1);
  const auto second = Audio(3000, 2);
  rec->StartRecording(5);
  Feed(*rec, 5, 1, 30, first, 0);
  rec->StopRecording(5);
  rec->StartRecording(5);  // same second; the first may or may not be renamed yet
  // The clock has not moved, yet the start text has: the recorder steps on to the next second
  // whose name is free. That must work whether the first file still bears '3' or already '0', so a
  // name is taken in either state.
  EXPECT_EQ(rec->channel(5).startText, "07.03.2026 09 05 03");
  Feed(*rec, 5, 1, 30, second, 0);
  rec->StopRecording(5);
  rec->WaitForHandOvers();

  const std::string a = Name('0', "09 05 02", serial, "5");
  const std::string b = Name('0', "09 05 03", serial, "5");
  EXPECT_EQ(ListFolder(fx.spool()), (std::vector<std::string>{a, b}));
  EXPECT_EQ(ReadWholeFile(fx.spool() + "/" + a), ExpectedHeader(Family::kVA, 2000) + AsText(first));
  EXPECT_EQ(ReadWholeFile(fx.spool() + "/" + b),
            ExpectedHeader(Family::kVA, 3000) + AsText(second));
}

TEST(SpoolRecorder, NamesWaitingForTheManagerAreNeverTaken) {
  SpoolFixture fx;
  const std::string serial = "ZOVRAK_VA100001";
  // A finished recording of 09 05 02 the manager has not taken yet.
  WriteWholeFile(fx.spool() + "/" + Name('0', "09 05 02", serial, "1"), "not yet taken");
  auto rec = fx.Recorder(Family::kVA, serial);
  rec->StartRecording(1);
  EXPECT_EQ(rec->channel(1).filePath, fx.spool() + "/" + Name('3', "09 05 03", serial, "1"));
  // A "0" name that appears while recording is not overwritten by the hand-over either.
  WriteWholeFile(fx.spool() + "/" + Name('0', "09 05 03", serial, "1"), "appeared meanwhile");
  // The hand-over finds '0' of 09 05 03 occupied and moves on to 09 05 04, so the finished name
  // can differ from the one the file grew under.
  rec->StopRecording(1);
  rec->WaitForHandOvers();
  EXPECT_EQ(ReadWholeFile(fx.spool() + "/" + Name('0', "09 05 02", serial, "1")), "not yet taken");
  EXPECT_EQ(ReadWholeFile(fx.spool() + "/" + Name('0', "09 05 03", serial, "1")),
            "appeared meanwhile");
  // No sample was stored, yet the stop still rewrites the header: the 128000 bytes a new VA file
  // claims become 0.
  EXPECT_EQ(ReadWholeFile(fx.spool() + "/" + Name('0', "09 05 04", serial, "1")),
            ExpectedHeader(Family::kVA, 0));
}

TEST(SpoolRecorder, WhenEveryNameIsTakenNoOtherRecordingIsTouched) {
  // A line switched on and off faster than the manager takes its calls: the hour of names
  // from 09 05 02 on is used up, the last one by a file still growing under "3".
  SpoolFixture fx;
  const std::string serial = "ZOVRAK_VA100001";
  const LocalDateTime start{2026, 3, 7, 9, 5, 2};
  // Takes steps 0 to 3598, the names from 09 05 02 to 10 05 00. Step 3599, 10 05 01, is left for
  // the growing file below, which completes the 3600 names.
  for (int step = 0; step < 3599; ++step)
    WriteWholeFile(fx.spool() + "/" +
                       RecordingFileName(kStateFinished, StartText(AddSeconds(start, step)), serial,
                                         Family::kVA, 1),
                   "taken");
  const std::string last = fx.spool() + "/" +
                           RecordingFileName(kStateRecording, StartText(AddSeconds(start, 3599)),
                                             serial, Family::kVA, 1);
  WriteWholeFile(last, "another recording");

  auto rec = fx.Recorder(Family::kVA, serial);
  rec->StartRecording(1);
  // The line counts as recording although it has no file. The pairs stored from here on must be
  // dropped and must not reach the file whose name was found taken.
  EXPECT_TRUE(rec->IsRecording(1));
  rec->StorePair(1, 1, 2);
  rec->FlushRecordings(1, 30);
  rec->StorePair(1, 3, 4);
  rec->StopRecording(1);
  rec->StartRecording(1);  // the next call in the same second finds no name either
  rec->StorePair(1, 5, 6);
  rec->StopRecording(1);
  rec->ReleaseDeviceFiles(0);
  rec->WaitForHandOvers();

  // The growing file is handed over as it stood, with nothing of the new call in it.
  std::vector<std::string> growing;
  // The planted files all hold "taken", so whatever differs is the growing file, under whichever
  // name it was handed over.
  for (const std::string& name : ListFolder(fx.spool()))
    if (ReadWholeFile(fx.spool() + "/" + name) != "taken") growing.push_back(name);
  ASSERT_EQ(growing.size(), 1u);
  EXPECT_EQ(growing[0][0], kStateFinished);
  EXPECT_EQ(ReadWholeFile(fx.spool() + "/" + growing[0]), "another recording");
  EXPECT_NE(fx.log().find("Ошибка начала записи файла "), std::string::npos);
}

TEST(SpoolRecorder, LaterCallsOfALineInOneSecondNeverTakeAnEarlierName) {
  SpoolFixture fx;
  const std::string serial = "ZOVRAK_VA100001";
  auto rec = fx.Recorder(Family::kVA, serial);
  auto call = [&] {
    rec->StartRecording(1);
    const std::string startText = rec->channel(1).startText;
    rec->StopRecording(1);
    rec->WaitForHandOvers();
    return startText;
  };
  EXPECT_EQ(call(), "07.03.2026 09 05 02");
  EXPECT_EQ(call(), "07.03.2026 09 05 03");
  // The manager takes the first call; the next one still comes after the call before it.
  ASSERT_EQ(::unlink((fx.spool() + "/" + Name('0', "09 05 02", serial, "1")).c_str()), 0);
  // 09 05 02 is free again on disk, but the recorder remembers the line's last start within this
  // second and goes on from 09 05 03. Looking at the folder alone would give the name out twice.
  EXPECT_EQ(call(), "07.03.2026 09 05 04");
  // A new second searches from its own name on.
  fx.clock.Advance(std::chrono::seconds(1));
  ASSERT_EQ(::unlink((fx.spool() + "/" + Name('0', "09 05 04", serial, "1")).c_str()), 0);
  // The clock now stands at 09 05 03, whose file still exists, so the search takes the freed 09 05
  // 04. Had the memory of the previous second been kept, the result would be 09 05 05.
  EXPECT_EQ(call(), "07.03.2026 09 05 04");
}

TEST(SpoolRecorder, FileThatCannotBeCreatedIsReportedAndItsHandOverEnds) {
  SpoolFixture fx;
  ASSERT_EQ(::rmdir(fx.spool().c_str()), 0);  // no spool folder at all
  auto rec = fx.Recorder(Family::kVB, "ZOVRAK_VB000042");
  rec->StartRecording(2);
  EXPECT_TRUE(rec->IsRecording(2));
  const std::string path = rec->channel(2).filePath;
  const uint8_t b = 1;
  rec->StoreSample(2, &b);
  rec->FlushRecordings(1, 4);
  rec->StopRecording(2);
  rec->WaitForHandOvers();  // returns: a missing file is given up at once
  // Start, flush and stop each report their own failure once, in that order and with the same
  // path, which is set even though the file was never created.
  EXPECT_EQ(fx.log(), "07.03.2026 09:05:02 ZOVRAK_VB000042 - Ошибка начала записи файла " + path +
                          "\n07.03.2026 09:05:02 ZOVRAK_VB000042 - Ошибка записи файла " + path +
                          "\n07.03.2026 09:05:02 ZOVRAK_VB000042 - Ошибка конца записи файла " +
                          path + "\n");
}

TEST(SpoolRecorder, StopAllHandsOverEveryOpenRecording) {
  SpoolFixture fx;
  const std::string serial = "ZOVRAK_VC000007";
  auto rec = fx.Recorder(Family::kVC, serial);
  const uint8_t pair[2] = {1, 2};
  for (int line : {1, 4, 8}) {
    rec->StartRecording(line);
    rec->StoreSample(line, pair);
  }
  // Nothing was flushed before, so the two bytes expected in each file depend on StopAll writing
  // out the ring as a single stop does.
  rec->StopAll();
  rec->WaitForHandOvers();
  for (int line : {1, 4, 8}) EXPECT_FALSE(rec->IsRecording(line));
  EXPECT_EQ(ListFolder(fx.spool()),
            (std::vector<std::string>{Name('0', "09 05 02", serial, "11"),
                                      Name('0', "09 05 02", serial, "22"),
                                      Name('0', "09 05 02", serial, "42")}));
  EXPECT_EQ(ReadWholeFile(fx.spool() + "/" + Name('0', "09 05 02", serial, "42")),
            ExpectedHeader(Family::kVC, 2) + "\x01\x02");
}

TEST(SpoolRecorder, CleanUpFinishesOwnRecordingsAndTouchesOnlyOwnGrowingFiles) {
  SpoolFixture fx;
  const std::string serial = "ZOVRAK_VA100001";
  DeviceTable table(fx.managerDir, Family::kVA, 1, fx.clock);
  ASSERT_TRUE(table.Write(1, slot::kSerial, serial));
  ASSERT_TRUE(table.Write(1, slot::kConnected, "+"));
  const std::string tableBefore = ReadWholeFile(table.path());

  // Each planted name tests one part of the match: an hour of one digit still counts as our own, a
  // serial that merely begins with ours does not, and states '1' and '0' are not growing files.
  // Every file holds its original name as content, so it can be recognised after a rename.
  const std::string leftover = Name('3', "08 00 00", serial, "7");
  const std::string shortHour = "307.03.2026 8 01 00 " + serial + " - 9.wav";
  const std::string otherDevice = Name('3', "08 00 00", "ZOVRAK_VA100002", "7");
  const std::string longerSerial = Name('3', "08 00 00", "ZOVRAK_VA1000011", "7");
  const std::string part = Name('1', "08 00 00", serial, "4");
  const std::string finished = Name('0', "08 00 00", serial, "5");
  for (const std::string& n : {leftover, shortHour, otherDevice, longerSerial, part, finished})
    WriteWholeFile(fx.spool() + "/" + n, n);
  WriteWholeFile(fx.spool() + "/play12", "notice");

  auto rec = fx.Recorder(Family::kVA, serial);
  rec->StartRecording(3);
  const auto audio = Audio(30000, 3);
  Feed(*rec, 3, 1, 30, AsVector(audio, 0, 20000), 0);
  rec->FlushRecordings(1, 30);
  Feed(*rec, 3, 1, 30, AsVector(audio, 20000, 10000), 0);  // not flushed before the loss

  rec->ReleaseDeviceFiles(1);
  rec->WaitForHandOvers();
  EXPECT_FALSE(rec->IsRecording(3));

  std::string tableAfter = tableBefore;
  // The release may change this one byte of the table; the rest has to stay as it was.
  tableAfter[2001 + 3] = '-';
  EXPECT_EQ(ReadWholeFile(table.path()), tableAfter);

  const std::string own = Name('0', "09 05 02", serial, "3");
  EXPECT_EQ(ReadWholeFile(fx.spool() + "/" + own),
            ExpectedHeader(Family::kVA, 30000) + AsText(audio));
  EXPECT_EQ(ReadWholeFile(fx.spool() + "/" + WithState(leftover, '0')), leftover);
  EXPECT_EQ(ReadWholeFile(fx.spool() + "/" + WithState(shortHour, '0')), shortHour);
  for (const std::string& n : {otherDevice, longerSerial, part, finished})
    EXPECT_EQ(ReadWholeFile(fx.spool() + "/" + n), n) << n;
  EXPECT_EQ(ListFolder(fx.spool()).size(), 8u);  // six planted, the notice, our own
}

// Lets the kernel cut writes at `bytes` file size, as a full disk would.
class FileSizeLimit {
 public:
  // By default SIGXFSZ ends the process, so it is ignored and the write fails or comes up short
  // instead. The limit holds for the whole process, so keep the object's scope down to the flush
  // under test.
  explicit FileSizeLimit(rlim_t bytes) {
    ::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit limited = saved_;
    // Lowers the soft limit alone. A lowered hard limit could not be raised again by the
    // destructor without privileges.
    limited.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &saved_); }

 private:
  rlimit saved_{};
};

TEST(SpoolRecorder, ShortAppendLeavesAHeaderOfWhatIsReallyThere) {
  SpoolFixture fx;
  auto rec = fx.Recorder(Family::kVC, "ZOVRAK_VC000007");
  rec->StartRecording(1);
  const std::string path = rec->channel(1).filePath;
  const auto audio = Audio(6000, 4);
  Feed(*rec, 1, 1, 2, audio, 0);
  {
    // Leaves room for the 46-byte VC header and 1000 of the 6000 audio bytes.
    FileSizeLimit limit(46 + 1000);
    rec->FlushRecordings(1, 2);
  }
  EXPECT_EQ(ReadWholeFile(path), ExpectedHeader(Family::kVC, 1000) + AsText(audio, 0, 1000));
  EXPECT_NE(fx.log().find("ZOVRAK_VC000007 - Ошибка дескриптора записи файла " + path + "\n"),
            std::string::npos);

  const auto more = Audio(200, 5);
  Feed(*rec, 1, 1, 2, more, 0);
  rec->StopRecording(1);
  rec->WaitForHandOvers();
  // The 5000 bytes that did not fit are given up, not written later: the new 200 follow directly
  // on the first 1000, and the header tells 1200.
  EXPECT_EQ(ReadWholeFile(fx.spool() + "/" + WithState(path.substr(path.rfind('/') + 1), '0')),
            ExpectedHeader(Family::kVC, 1200) + AsText(audio, 0, 1000) + AsText(more));
}

TEST(SpoolRecorder, VbWriteFaultOnOneLineStillFlushesTheOthers) {
  SpoolFixture fx;
  auto rec = fx.Recorder(Family::kVB, "ZOVRAK_VB000042");
  const auto audio = Audio(3000, 6);
  for (int line : {1, 2, 3}) rec->StartRecording(line);
  for (uint8_t b : audio)
    for (int line : {1, 2}) rec->StoreSample(line, &b);
  const uint8_t one = 7;
  rec->StoreSample(3, &one);
  {
    FileSizeLimit limit(44 + 1000);
    rec->FlushRecordings(1, 4);
  }
  for (int line : {1, 2})
    EXPECT_EQ(ReadWholeFile(rec->channel(line).filePath),
              ExpectedHeader(Family::kVB, 1000) + AsText(audio, 0, 1000));
  EXPECT_EQ(ReadWholeFile(rec->channel(3).filePath), ExpectedHeader(Family::kVB, 1) + "\x07");
}

TEST(SpoolRecorder, FlushOfAVanishedFileIsReported) {
  SpoolFixture fx;
  auto rec = fx.Recorder(Family::kVA, "ZOVRAK_VA100001");
  rec->StartRecording(2);
  const std::string path = rec->channel(2).filePath;
  ASSERT_EQ(::unlink(path.c_str()), 0);
  const uint8_t pair[2] = {1, 2};
  rec->StoreSample(2, pair);
  rec->FlushRecordings(1, 30);
  // The samples are dropped when the file cannot be opened, so they do not pile up for the next
  // flush. Neither the flush nor the stop may create the file anew, which the empty folder at the
  // end confirms.
  EXPECT_EQ(rec->channel(2).unflushed, 0u);
  rec->StopRecording(2);
  rec->WaitForHandOvers();
  EXPECT_EQ(fx.log(), "07.03.2026 09:05:02 ZOVRAK_VA100001 - Ошибка записи файла " + path +
                          "\n07.03.2026 09:05:02 ZOVRAK_VA100001 - Ошибка конца записи файла " +
                          path + "\n");
  EXPECT_TRUE(ListFolder(fx.spool()).empty());
}

}  // namespace
}  // namespace sn::service
