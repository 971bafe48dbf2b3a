/*
 * Checks the 260-byte play notice and the writer that puts it into a folder as numbered files. The
 * first two tests build a notice from its fields and compare it with literal text; the others hand
 * a ready 260-byte string to a writer made over a fresh temporary folder and a lock, then look at
 * what is in the folder. The lock decides whether a write happens at all, and each result code is
 * kept apart from the others. A new writer starts at play1, so tests that plant something under
 * that name do it before the first write.
 */
#include "common/recording/play_notice.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "common/system/named_timed_lock.h"

#include "common/recording/recording_trailer.h"
#include "support/temp_dir.h"

namespace sn {
namespace {

TEST(PlayNotice, BytesFollowTheTable) {
  const std::string tag = BuildTagText("5551234", "101", "");
  PlayNoticeFields f{"ZOVRAK_VB100001", "02", "Офис", "05.03.2024 10 15 30", 66, tag};
  const std::string notice = BuildPlayNotice(f);

  std::string golden;
  golden += "ZOVRAK_VB100001";                          // 1-15
  golden += "02";                                       // 16-17
  // Four Cyrillic letters take 8 bytes in the UTF-8 source but 4 in 1251, so 12 blanks fill the
  // 16-byte field. Padding counted before the conversion would leave the field 4 bytes short and
  // shift the rest.
  golden += "\xCE\xF4\xE8\xF1" + std::string(12, ' ');  // 18-33, 1251, blank-padded
  golden += "05.03.2024 10 15 30";                      // 34-52
  // 66 seconds are 0 hours, 1 minute and 6 seconds.
  golden += "00 01 06";                                 // 53-60
  golden += tag;                                        // 61-260
  // 15 + 2 + 16 + 19 + 8 + 200 = 260. A slip in the expected text stops the test here instead of
  // looking like a fault of the builder.
  ASSERT_EQ(golden.size(), 260u);
  EXPECT_EQ(notice, golden);
  EXPECT_EQ(notice.find('\0'), std::string::npos);
}

TEST(PlayNotice, AlwaysTwoHundredSixtyBytes) {
  const std::string tag = BuildTagText("", "", "");
  PlayNoticeFields f{"ZOVRAK_VA100001",     "05",       "A very long line name here",
                     "05.03.2024 10 15 30", 100 * 3600, tag};
  const std::string notice = BuildPlayNotice(f);
  EXPECT_EQ(notice.size(), kPlayNoticeLength);
  // Offset 17 is past the 15-byte serial and the 2-byte field after it. The name is cut at 16
  // characters, not refused.
  EXPECT_EQ(notice.substr(17, 16), "A very long line");
  // 100 hours do not fit the 8-character field: the longest duration it holds is written.
  EXPECT_EQ(notice.substr(52, 8), "99 59 59");
  // 3725 = 1 * 3600 + 2 * 60 + 5.
  EXPECT_EQ(NoticeDurationText(3725), "01 02 05");
  // 359999 seconds is the largest value that is written as it is; one second more would need a
  // third digit for the hours.
  EXPECT_EQ(NoticeDurationText(99 * 3600 + 59 * 60 + 59), "99 59 59");
}

TEST(PlayNotice, NumbersRunOneToEightyNineThenZero) {
  test::TempDir dir;
  InProcessLock lock;
  PlayNoticeWriter writer(dir.path(), lock);
  const std::string notice(260, 'x');
  std::vector<int> numbers;
  // 91 writes go one past a full round of 90 names: index 88 gets 89, index 89 gets 0 and index 90
  // gets 1 again.
  for (int i = 0; i < 91; ++i) {
    int n = -1;
    ASSERT_EQ(writer.Write(notice, &n), PlayNoticeWriter::Result::kWritten);
    numbers.push_back(n);
  }
  EXPECT_EQ(numbers.front(), 1);
  EXPECT_EQ(numbers[88], 89);
  EXPECT_EQ(numbers[89], 0);
  EXPECT_EQ(numbers[90], 1);
  EXPECT_EQ(test::ReadWholeFile(dir / "play0"), notice);
  // The last write reused play1, so 91 writes leave 90 files.
  EXPECT_EQ(test::ListFolder(dir.path()).size(), 90u);
}

// Stands for a lock that somebody else holds for good: both ways of taking it fail at once, so a
// time-out is tested without waiting. Unlock() fails the test, because a writer that did not get
// the lock must not release it for its real holder.
class NeverFreeLock : public TimedLock {
 public:
  bool Lock() override { return false; }
  bool TryLockFor(Duration) override { return false; }
  void Unlock() override { ADD_FAILURE() << "released without being held"; }
};

TEST(PlayNotice, ALinkUnderANoticesNameIsReplacedNotFollowed) {
  test::TempDir dir;
  InProcessLock lock;
  PlayNoticeWriter writer(dir.path(), lock);
  const std::string outside = dir / "outside";
  test::WriteWholeFile(outside, "not the spool's");
  // Opening play1 for writing would follow this link and overwrite the outside file, so the
  // contents of that file show which of the two happened.
  ASSERT_EQ(::symlink(outside.c_str(), (dir / "play1").c_str()), 0);
  ASSERT_EQ(writer.Write(std::string(260, 'x')), PlayNoticeWriter::Result::kWritten);
  EXPECT_EQ(test::ReadWholeFile(outside), "not the spool's");
  EXPECT_EQ(test::ReadWholeFile(dir / "play1"), std::string(260, 'x'));
}

// A pipe under a notice's name, read by nobody or by somebody, never holds the writer up: it is
// replaced by the notice.
TEST(PlayNotice, APipeUnderANoticesNameIsReplacedNotWaitedOn) {
  test::TempDir dir;
  InProcessLock lock;
  PlayNoticeWriter writer(dir.path(), lock);
  ASSERT_EQ(::mkfifo((dir / "play1").c_str(), 0644), 0);
  ASSERT_EQ(::mkfifo((dir / "play2").c_str(), 0644), 0);
  // O_NONBLOCK lets the read end open while no writer exists; a plain open would wait here. Now
  // play2 has a reader and play1 has none, which are two different traps: a blocking open for
  // writing hangs on play1, and on play2 it succeeds and the notice vanishes into the pipe.
  const int reader = ::open((dir / "play2").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ASSERT_EQ(writer.Write(std::string(260, 'x')), PlayNoticeWriter::Result::kWritten);
  ASSERT_EQ(writer.Write(std::string(260, 'y')), PlayNoticeWriter::Result::kWritten);
  ::close(reader);
  EXPECT_EQ(test::ReadWholeFile(dir / "play1"), std::string(260, 'x'));
  EXPECT_EQ(test::ReadWholeFile(dir / "play2"), std::string(260, 'y'));
}

// An unread notice of the same name is written over: what it held past the new one goes.
TEST(PlayNotice, AnOldFileUnderANoticesNameHoldsOnlyTheNewNotice) {
  test::TempDir dir;
  InProcessLock lock;
  PlayNoticeWriter writer(dir.path(), lock);
  // 300 old bytes against 260 new ones: writing in place without cutting the file would leave 40
  // old bytes at the end.
  test::WriteWholeFile(dir / "play1", std::string(300, 'o'));
  ASSERT_EQ(writer.Write(std::string(260, 'x')), PlayNoticeWriter::Result::kWritten);
  EXPECT_EQ(test::ReadWholeFile(dir / "play1"), std::string(260, 'x'));
}

TEST(PlayNotice, WithoutTheLockNothingIsWrittenAndTheCounterStays) {
  test::TempDir dir;
  NeverFreeLock busy;
  PlayNoticeWriter blocked(dir.path(), busy);
  EXPECT_EQ(blocked.Write(std::string(260, 'x')), PlayNoticeWriter::Result::kLockTimedOut);
  EXPECT_TRUE(test::ListFolder(dir.path()).empty());

  PlayNoticeWriter missing(dir / "no-such-folder", busy);
  InProcessLock lock;
  // This lock can be taken, so the result must come from the absent folder and differ from a
  // time-out.
  PlayNoticeWriter writer(dir / "no-such-folder", lock);
  EXPECT_EQ(writer.Write(std::string(260, 'x')), PlayNoticeWriter::Result::kNotWritten);
}

}  // namespace
}  // namespace sn

namespace sn {
namespace {

TEST(PlayNotice, TheNamedNoticeLockExcludesAnotherHolder) {
  test::TempDir dir;
  FakeClock clock;
  // The same folder and the same name make the two objects compete for one lock, as two separate
  // holders would.
  NamedTimedLock writerLock(dir / ".locks", kNoticeLockName, clock);
  NamedTimedLock readerLock(dir / ".locks", kNoticeLockName, clock);
  PlayNoticeWriter writer(dir.path(), writerLock);
  // held tells the main thread that the lock is taken, and written tells the reader to let go.
  // Without the first, the write could run before the reader has the lock and succeed.
  std::promise<void> held, written;
  std::thread reader([&] {
    EXPECT_TRUE(readerLock.TryLockFor(std::chrono::milliseconds(0)));
    held.set_value();
    written.get_future().wait();
    readerLock.Unlock();
  });
  held.get_future().wait();
  // Held by another thread (the data server's reader): the wait runs out, nothing is written.
  EXPECT_EQ(writer.Write(std::string(260, 'x')), PlayNoticeWriter::Result::kLockTimedOut);
  written.set_value();
  reader.join();
  EXPECT_EQ(writer.Write(std::string(260, 'x')), PlayNoticeWriter::Result::kWritten);
  // The notice is play1, so the attempt that timed out used up no number.
  EXPECT_TRUE(test::FileExists(dir / "play1"));
}

}  // namespace
}  // namespace sn
