#include "manager/encoding_store_converter.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "common/recording/recording_trailer.h"
#include "manager/store_mover.h"
#include "support/temp_dir.h"

namespace sn::manager {
namespace {

std::string ALawMono() {
  // tag 6, 1 channel, 8000/s, 8000 bytes/s, align 1, 8 bits, no extra bytes
  return std::string("\x06\x00\x01\x00\x40\x1f\x00\x00\x40\x1f\x00\x00\x01\x00\x08\x00\x00\x00",
                     18);
}

// Bytes too few for a format record: nothing is written, the failed open is logged.
TEST(EncodingStoreConverter, ATooShortFormatIsRefusedAndLogged) {
  test::TempDir dir;
  FakeClock clock;
  ManagerLog log(dir.path(), clock);
  EncodingStoreConverter converter(clock, log);
  const std::string name = "005.03.2024 10 15 30 ZOVRAK_VB100001 - 2.wav";
  test::WriteWholeFile(dir / name, "RIFF" + std::string(44 + 8000, '\x80'));
  const std::string tag = BuildTagText("", "", "");
  EXPECT_EQ(converter.Convert(
                {dir / name, name, true, ALawMono().substr(0, 17), dir.path(), "L101530.wav", tag}),
            "");
  EXPECT_EQ(test::ListFolder(dir.path()), (std::vector<std::string>{name, kManagerLogName}));
  const std::string logText = test::ReadWholeFile(dir / kManagerLogName);
  EXPECT_NE(logText.find(" Ошибка конвертера vb-1 код 1\n"), std::string::npos) << logText;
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
