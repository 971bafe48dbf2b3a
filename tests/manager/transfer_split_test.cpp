#include "manager/transfer_split.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <string>
#include <vector>

#include "common/text/date_time_text.h"
#include "support/temp_dir.h"

namespace sn::manager {
namespace {

using std::chrono::milliseconds;
using Stamps = std::vector<Clock::WallTime>;

constexpr const char* kVbName = "001.01.2026 10 00 00 ZOVRAK_VB100001 - 2.wav";
constexpr const char* kVaName = "001.01.2026 10 00 00 ZOVRAK_VA100001 - 17.wav";
constexpr const char* kVcName = "001.01.2026 10 00 00 ZOVRAK_VC100001 - 31.wav";
const LocalDateTime kStart{2026, 1, 1, 10, 0, 0};

std::string Le32(uint32_t v) {
  return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
          static_cast<char>((v >> 16) & 0xFF), static_cast<char>((v >> 24) & 0xFF)};
}

// The part header as its table gives it: RIFF, d + 36, WAVE, "fmt ", 16, tag, channels, 8000,
// bytes per second, align, 8 bits, "data", d.
std::string GoldenHeader(bool vb, uint32_t d) {
  static const unsigned char kVbFormat[] = {0x10, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01,
                                            0x00, 0x40, 0x1F, 0x00, 0x00, 0x40, 0x1F,
                                            0x00, 0x00, 0x01, 0x00, 0x08, 0x00};
  static const unsigned char kAlawFormat[] = {0x10, 0x00, 0x00, 0x00, 0x06, 0x00, 0x02,
                                              0x00, 0x40, 0x1F, 0x00, 0x00, 0x80, 0x3E,
                                              0x00, 0x00, 0x02, 0x00, 0x08, 0x00};
  const unsigned char* format = vb ? kVbFormat : kAlawFormat;
  return "RIFF" + Le32(d + 36) + "WAVEfmt " +
         std::string(reinterpret_cast<const char*>(format), sizeof kVbFormat) + "data" + Le32(d);
}

// Audio whose every slice is told apart from its neighbours.
std::string Audio(size_t length) {
  std::string audio(length, '\0');
  for (size_t i = 0; i < length; ++i) audio[i] = static_cast<char>((i * 7 + i / 251) % 253);
  return audio;
}

Clock::WallTime At(const LocalDateTime& t, int64_t ms) {
  return FromLocal(t) + milliseconds(ms);
}

struct Expected {
  std::string name;
  uint64_t audioOffset;  // within the source audio
  uint64_t length;
};

class TransferSplitTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(::mkdir((dir_ / "TempData").c_str(), 0755), 0); }

  // A spool recording of the family's header (its content does not matter) and `audio`.
  std::string PutSpool(const std::string& name, bool vb, const std::string& audio) {
    WriteWholeFile(name, std::string(vb ? 44 : 46, 'H') + audio);
    return audio;
  }
  void WriteWholeFile(const std::string& name, const std::string& bytes) {
    test::WriteWholeFile(dir_ / ("TempData/" + name), bytes);
  }
  std::string Read(const std::string& name) {
    return test::ReadWholeFile(dir_ / ("TempData/" + name));
  }
  std::vector<std::string> Spool() { return test::ListFolder(dir_ / "TempData"); }
  std::string Log() {
    const std::string path = dir_ / "SNManager.log";
    return test::FileExists(path) ? test::ReadWholeFile(path) : std::string();
  }

  void ExpectParts(const std::vector<SpoolPart>& parts, const std::vector<Expected>& expected,
                   bool vb, const std::string& audio) {
    ASSERT_EQ(parts.size(), expected.size());
    for (size_t i = 0; i < parts.size(); ++i) {
      SCOPED_TRACE("part " + std::to_string(i));
      EXPECT_EQ(parts[i].name, expected[i].name);
      EXPECT_EQ(parts[i].size, 44 + expected[i].length);
      const std::string bytes = Read(expected[i].name);
      ASSERT_EQ(bytes.size(), 44 + expected[i].length);
      EXPECT_EQ(bytes.substr(0, 44), GoldenHeader(vb, static_cast<uint32_t>(expected[i].length)));
      EXPECT_TRUE(bytes.substr(44) == audio.substr(expected[i].audioOffset, expected[i].length));
    }
  }

  test::TempDir dir_;
  FakeClock clock_;
  ManagerLog log_{dir_.path(), clock_};
  SpoolTransferSplitter splitter_{dir_.path(), log_};
};

TEST_F(TransferSplitTest, VbCallOfThreeExtensionsGivesWholeSecondLegsAndTheRest) {
  const std::string audio = PutSpool(kVbName, true, Audio(40 * 8000));
  const Stamps stamps{At(kStart, 10500), At(kStart, 25200), At(kStart, 39000)};

  const auto parts = splitter_.WriteParts(kVbName, 44 + audio.size(), stamps, true);

  ExpectParts(parts,
              {{"101.01.2026 10 00 00 ZOVRAK_VB100001 - 2.wav", 0, 10 * 8000},
               {"101.01.2026 10 00 10 ZOVRAK_VB100001 - 2.wav", 10 * 8000, 14 * 8000},
               {"101.01.2026 10 00 25 ZOVRAK_VB100001 - 2.wav", 24 * 8000, 16 * 8000}},
              true, audio);
  EXPECT_EQ(Spool().size(), 3u);  // the spool recording is replaced by its parts
}

TEST_F(TransferSplitTest, VbLegOffsetsMatchTheParts) {
  const Stamps stamps{At(kStart, 10500), At(kStart, 25200), At(kStart, 39000)};
  const auto legs = splitter_.SplitOffsets(kVbName, 44 + 40 * 8000, stamps, true);
  ASSERT_EQ(legs.size(), 3u);
  EXPECT_EQ(legs[0].start, "01.01.2026 10:00:00");
  EXPECT_EQ(legs[1].start, "01.01.2026 10:00:10");
  EXPECT_EQ(legs[2].start, "01.01.2026 10:00:25");
  EXPECT_EQ(legs[0].size, 44u + 10 * 8000);
  EXPECT_EQ(legs[1].size, 44u + 14 * 8000);
  EXPECT_EQ(legs[2].size, 44u + 16 * 8000);
  EXPECT_TRUE(Spool().empty());  // no files touched
}

// VA and VC recordings: 46-byte spool header, A-law stereo parts of 16000 bytes per second.
class AlawSplit : public TransferSplitTest, public testing::WithParamInterface<const char*> {};

TEST_P(AlawSplit, StampsOutsideTheRecordingAreClampedToIt) {
  const std::string spoolName = GetParam();
  const std::string tail = spoolName.substr(20);
  const std::string audio = PutSpool(spoolName, false, Audio(10 * 16000 + 500));
  // Before the start, within, after the end, and the unused last one.
  const Stamps stamps{At(kStart, -5000), At(kStart, 3500), At(kStart, 60000), At(kStart, 99000)};

  const auto parts = splitter_.WriteParts(spoolName, 46 + audio.size(), stamps, false);

  // Leg 0 is empty; leg 1 starts with the recording, so its name is the first one's, which is
  // taken: it steps on by a second. Leg 2 ends at the end of the recording; the last one holds
  // what is left after the whole seconds.
  ExpectParts(parts,
              {{"101.01.2026 10 00 00" + tail, 0, 0},
               {"101.01.2026 10 00 01" + tail, 0, 3 * 16000},
               {"101.01.2026 10 00 03" + tail, 3 * 16000, 6 * 16000},
               {"101.01.2026 10 00 10" + tail, 9 * 16000, 16000 + 500}},
              false, audio);
  EXPECT_EQ(Spool().size(), 4u);

  const auto legs = splitter_.SplitOffsets(spoolName, 46 + audio.size(), stamps, false);
  ASSERT_EQ(legs.size(), 4u);
  const std::vector<std::string> starts{"01.01.2026 10:00:00", "01.01.2026 10:00:00",
                                        "01.01.2026 10:00:03", "01.01.2026 10:00:10"};
  for (size_t i = 0; i < legs.size(); ++i) {
    EXPECT_EQ(legs[i].start, starts[i]) << i;
    EXPECT_EQ(legs[i].size, parts[i].size) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Families, AlawSplit, testing::Values(kVaName, kVcName));

TEST_F(TransferSplitTest, StampsOutOfOrderGiveAnEmptyLegNotANegativeOne) {
  const Stamps stamps{At(kStart, 8000), At(kStart, 2000), At(kStart, 20000)};
  const auto legs = splitter_.SplitOffsets(kVbName, 44 + 20 * 8000, stamps, true);
  ASSERT_EQ(legs.size(), 3u);
  EXPECT_EQ(legs[0].size, 44u + 8 * 8000);
  EXPECT_EQ(legs[1].size, 44u);
  EXPECT_EQ(legs[1].start, "01.01.2026 10:00:08");
  EXPECT_EQ(legs[2].size, 44u + 12 * 8000);
  EXPECT_EQ(legs[2].start, "01.01.2026 10:00:08");
}

TEST_F(TransferSplitTest, ALegStartingAtMidnightCarriesItsDateAndTime) {
  const std::string name = "031.12.2025 23 59 50 ZOVRAK_VB100001 - 1.wav";
  const LocalDateTime start{2025, 12, 31, 23, 59, 50};
  const std::string audio = PutSpool(name, true, Audio(20 * 8000));
  const Stamps stamps{At(start, 10000), At(start, 20000)};

  const auto legs = splitter_.SplitOffsets(name, 44 + audio.size(), stamps, true);
  ASSERT_EQ(legs.size(), 2u);
  EXPECT_EQ(legs[1].start, "01.01.2026 00:00:00");

  const auto parts = splitter_.WriteParts(name, 44 + audio.size(), stamps, true);
  ExpectParts(parts,
              {{"131.12.2025 23 59 50 ZOVRAK_VB100001 - 1.wav", 0, 10 * 8000},
               {"101.01.2026 00 00 00 ZOVRAK_VB100001 - 1.wav", 10 * 8000, 10 * 8000}},
              true, audio);
}

TEST_F(TransferSplitTest, ATakenPartNameIsNeverOverwritten) {
  const std::string audio = PutSpool(kVbName, true, Audio(20 * 8000));
  const std::string taken = "101.01.2026 10 00 05 ZOVRAK_VB100001 - 2.wav";
  WriteWholeFile(taken, "someone else's");
  const Stamps stamps{At(kStart, 5000), At(kStart, 20000)};

  const auto parts = splitter_.WriteParts(kVbName, 44 + audio.size(), stamps, true);

  ExpectParts(parts,
              {{"101.01.2026 10 00 00 ZOVRAK_VB100001 - 2.wav", 0, 5 * 8000},
               {"101.01.2026 10 00 06 ZOVRAK_VB100001 - 2.wav", 5 * 8000, 15 * 8000}},
              true, audio);
  EXPECT_EQ(Read(taken), "someone else's");
}

TEST_F(TransferSplitTest, APartThatCannotBeWrittenLeavesTheRecordingWholeAndIsLogged) {
  // The spool file ends before the size the caller took: the last part cannot be filled.
  const std::string audio = PutSpool(kVbName, true, Audio(12 * 8000));
  const Stamps stamps{At(kStart, 5000), At(kStart, 20000)};

  const auto parts = splitter_.WriteParts(kVbName, 44 + 20 * 8000, stamps, true);

  EXPECT_TRUE(parts.empty());
  EXPECT_EQ(Spool(), std::vector<std::string>{kVbName});
  EXPECT_EQ(Read(kVbName).substr(44), audio);
  EXPECT_NE(Log().find("Ошибка разделения записи"), std::string::npos) << Log();
}

TEST_F(TransferSplitTest, AMissingRecordingIsNotSplitAndIsLogged) {
  const Stamps stamps{At(kStart, 5000), At(kStart, 20000)};
  EXPECT_TRUE(splitter_.WriteParts(kVbName, 44 + 20 * 8000, stamps, true).empty());
  EXPECT_TRUE(Spool().empty());
  EXPECT_NE(Log().find(kVbName), std::string::npos) << Log();
}

TEST_F(TransferSplitTest, OneExtensionOrANameWithoutStartIsNotSplit) {
  PutSpool(kVbName, true, Audio(20 * 8000));
  EXPECT_TRUE(splitter_.WriteParts(kVbName, 44 + 20 * 8000, {At(kStart, 5000)}, true).empty());
  const std::string odd = "0xx.01.2026 10 00 00 ZOVRAK_VB100001 - 2.wav";
  PutSpool(odd, true, Audio(20 * 8000));
  const Stamps stamps{At(kStart, 5000), At(kStart, 20000)};
  EXPECT_TRUE(splitter_.WriteParts(odd, 44 + 20 * 8000, stamps, true).empty());
  EXPECT_TRUE(splitter_.SplitOffsets(odd, 44 + 20 * 8000, stamps, true).empty());
  EXPECT_EQ(Spool().size(), 2u);
}

}  // namespace
}  // namespace sn::manager
