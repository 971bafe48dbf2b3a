#include "service/hand_over.h"

#include <gtest/gtest.h>

#include "spool_test_support.h"

namespace sn::service {
namespace {

using sn::test::ListFolder;
using sn::test::ReadWholeFile;
using sn::test::TempDir;
using sn::test::WriteWholeFile;

const std::string kName = "307.03.2026 09 05 02 ZOVRAK_VA100001 - 1.wav";

TEST(RenameToFinished, Outcomes) {
  TempDir dir;
  std::string got;
  EXPECT_EQ(RenameToFinished(dir.path(), kName, &got), RenameOutcome::kSourceMissing);

  WriteWholeFile(dir / kName, "call");
  ASSERT_EQ(RenameToFinished(dir.path(), kName, &got), RenameOutcome::kDone);
  EXPECT_EQ(got, "007.03.2026 09 05 02 ZOVRAK_VA100001 - 1.wav");

  // Taken "0" names are stepped over, never replaced.
  WriteWholeFile(dir / kName, "second call");
  WriteWholeFile(dir / "007.03.2026 09 05 03 ZOVRAK_VA100001 - 1.wav", "third");
  ASSERT_EQ(RenameToFinished(dir.path(), kName, &got), RenameOutcome::kDone);
  EXPECT_EQ(got, "007.03.2026 09 05 04 ZOVRAK_VA100001 - 1.wav");
  EXPECT_EQ(ReadWholeFile(dir / "007.03.2026 09 05 02 ZOVRAK_VA100001 - 1.wav"), "call");
  EXPECT_EQ(ReadWholeFile(dir / "007.03.2026 09 05 03 ZOVRAK_VA100001 - 1.wav"), "third");
  EXPECT_EQ(ReadWholeFile(dir / got), "second call");

  // A name without a start to step cannot take another name: it stays as it is.
  WriteWholeFile(dir / "3odd", "a");
  WriteWholeFile(dir / "0odd", "b");
  EXPECT_EQ(RenameToFinished(dir.path(), "3odd", &got), RenameOutcome::kNoFreeName);
  EXPECT_EQ(ReadWholeFile(dir / "3odd"), "a");
  EXPECT_EQ(ReadWholeFile(dir / "0odd"), "b");
}

TEST(HandOver, MissingFileEndsAtOnceAndPresentOnesAreRenamed) {
  TempDir dir;
  FakeClock clock;
  HandOver handOver(clock, ServiceLog(dir.path(), clock), "ZOVRAK_VA100001");
  handOver.Submit(dir.path(), kName);  // never created
  WriteWholeFile(dir / "307.03.2026 09 05 02 ZOVRAK_VA100001 - 2.wav", "x");
  handOver.Submit(dir.path(), "307.03.2026 09 05 02 ZOVRAK_VA100001 - 2.wav");
  handOver.WaitIdle();
  EXPECT_EQ(ListFolder(dir.path()),
            std::vector<std::string>{"007.03.2026 09 05 02 ZOVRAK_VA100001 - 2.wav"});
}

TEST(HandOver, NoFreeNameIsLogged) {
  TempDir dir;
  FakeClock clock;
  clock.Set(FromLocal({2026, 3, 7, 9, 5, 2}));
  WriteWholeFile(dir / "3odd", "a");
  WriteWholeFile(dir / "0odd", "b");
  {
    HandOver handOver(clock, ServiceLog(dir.path(), clock), "ZOVRAK_VA100001");
    handOver.Submit(dir.path(), "3odd");
  }  // the destructor lets pending files end
  EXPECT_EQ(ReadWholeFile(dir / "SNService.log"),
            "07.03.2026 09:05:02 ZOVRAK_VA100001 - Ошибка переименования файла " + dir.path() +
                "/3odd\n");
}

}  // namespace
}  // namespace sn::service
