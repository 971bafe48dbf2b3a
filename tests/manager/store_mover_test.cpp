#include "manager/store_mover.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "common/recording/recording_trailer.h"
#include "support/temp_dir.h"

namespace sn::manager {
namespace {

TEST(StoreMover, NextSecond) {
  EXPECT_EQ(NextSecondText("101530"), "101531");
  EXPECT_EQ(NextSecondText("105959"), "110000");
  EXPECT_EQ(NextSecondText("235959"), "");
  EXPECT_EQ(NextSecondText("1015"), "");
  EXPECT_EQ(NextSecondText("10a530"), "");
}

TEST(StoreMover, ATakenNameIsNeverOverwrittenTheNextFreeSecondIsTaken) {
  test::TempDir dir;
  FakeClock clock;
  InProcessLock lock;
  ::mkdir((dir / "day").c_str(), 0755);
  test::WriteWholeFile(dir / "day/Ln01101530.wav", "first");
  test::WriteWholeFile(dir / "day/Ln01101531.wav", "second");
  test::WriteWholeFile(dir / "spool.wav", "audio");

  const std::string tag = BuildTagText("555", "101", "");
  const StoreResult r =
      AppendTrailerAndMove(dir / "spool.wav", dir / "day", "Ln:1", "101530", tag, lock, clock);
  ASSERT_EQ(r.outcome, StoreOutcome::kStored) << r.error;
  EXPECT_EQ(r.storedTime, "101532");
  EXPECT_EQ(r.path, dir / "day/Ln01101532.wav");
  EXPECT_EQ(test::ReadWholeFile(dir / "day/Ln01101530.wav"), "first");
  EXPECT_EQ(test::ReadWholeFile(dir / "day/Ln01101531.wav"), "second");
  EXPECT_EQ(test::ReadWholeFile(r.path), "audio" + RecordingTrailer(tag));
  EXPECT_FALSE(test::FileExists(dir / "spool.wav"));
}

TEST(StoreMover, AMissingDayFolderKeepsTheSpoolFileAsItWas) {
  test::TempDir dir;
  FakeClock clock;
  InProcessLock lock;
  test::WriteWholeFile(dir / "spool.wav", "audio");
  const StoreResult r = AppendTrailerAndMove(dir / "spool.wav", dir / "gone", "L", "101530",
                                             BuildTagText("", "", ""), lock, clock);
  EXPECT_EQ(r.outcome, StoreOutcome::kStoreUnreachable);
  EXPECT_FALSE(r.error.empty());
  EXPECT_EQ(test::ReadWholeFile(dir / "spool.wav"), "audio");  // no trailer left behind
}

TEST(StoreMover, AVanishedSpoolFileIsReported) {
  test::TempDir dir;
  FakeClock clock;
  InProcessLock lock;
  const StoreResult r = AppendTrailerAndMove(dir / "none.wav", dir.path(), "L", "101530",
                                             BuildTagText("", "", ""), lock, clock);
  EXPECT_EQ(r.outcome, StoreOutcome::kSourceMissing);
}

TEST(StoreMover, AcrossFileSystemsTheFileIsCopiedWhole) {
  // /dev/shm is a tmpfs on Linux; the temporary folder normally is not the same file system.
  struct stat shm, tmp;
  test::TempDir dir;
  if (::stat("/dev/shm", &shm) != 0 || ::stat(dir.path().c_str(), &tmp) != 0 ||
      shm.st_dev == tmp.st_dev || ::access("/dev/shm", W_OK) != 0)
    GTEST_SKIP() << "no second file system to move across";
  const std::string spool = "/dev/shm/sn-store-mover-test-" + std::to_string(::getpid());
  test::WriteWholeFile(spool, "audio");
  FakeClock clock;
  InProcessLock lock;
  const StoreResult r =
      AppendTrailerAndMove(spool, dir.path(), "L", "101530", BuildTagText("", "", ""), lock, clock);
  ASSERT_EQ(r.outcome, StoreOutcome::kStored) << r.error;
  EXPECT_FALSE(test::FileExists(spool));
  EXPECT_EQ(test::ReadWholeFile(r.path).size(), 5u + kTrailerLength);
  EXPECT_EQ(test::ListFolder(dir.path()), std::vector<std::string>{"L101530.wav"});
}

}  // namespace
}  // namespace sn::manager
