#include "manager/encoding_store_converter.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "common/recording_trailer.h"
#include "manager/store_mover.h"
#include "support/temp_dir.h"

namespace sn::manager {
namespace {

std::string ALawMono() {
  // tag 6, 1 channel, 8000/s, 8000 bytes/s, align 1, 8 bits, no extra bytes
  return std::string("\x06\x00\x01\x00\x40\x1f\x00\x00\x40\x1f\x00\x00\x01\x00\x08\x00\x00\x00",
                     18);
}

TEST(EncodingStoreConverter, FormatRecords) {
  const auto f = StorageFormatOf(ALawMono());
  ASSERT_TRUE(f);
  EXPECT_EQ(f->tag, 6);
  EXPECT_EQ(f->bytesPerSecond, 8000u);
  EXPECT_FALSE(StorageFormatOf(std::string(17, '\0')));
  std::string withExtra = ALawMono();
  withExtra[16] = 2;  // names two extra bytes that are not there
  EXPECT_FALSE(StorageFormatOf(withExtra));
}

TEST(EncodingStoreConverter, AVbRecordingIsStoredInTheChosenFormatWithItsTrailer) {
  test::TempDir dir;
  FakeClock clock;
  ManagerLog log(dir.path(), clock);
  EncodingStoreConverter converter(clock, log);
  std::string spool(44 + 5 * 8000, '\x80');
  spool.replace(0, 4, "RIFF");
  const std::string name = "005.03.2024 10 15 30 ZOVRAK_VB100001 - 2.wav";
  test::WriteWholeFile(dir / name, spool);
  const std::string tag = BuildTagText("555", "101", "");
  const std::string temp =
      converter.Convert({dir / name, name, true, ALawMono(), dir.path(), "L101530.wav", tag});
  ASSERT_FALSE(temp.empty()) << test::ReadWholeFile(dir / kManagerLogName);
  InProcessLock lock;
  const StoreResult r = MoveIntoStore(temp, dir.path(), "L", "101530", lock, clock);
  ASSERT_EQ(r.outcome, StoreOutcome::kStored);
  const std::string stored = test::ReadWholeFile(r.path);
  EXPECT_EQ(stored.substr(0, 4), "RIFF");
  EXPECT_EQ(stored[20], '\x06');
  EXPECT_EQ(stored.substr(stored.size() - 200), RecordingTrailer(tag));
}

}  // namespace
}  // namespace sn::manager
