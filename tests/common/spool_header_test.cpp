/*
 * Checks the WAV headers of the spool files against two byte literals: A-law stereo for families
 * VA and VC, PCM mono for VB. The A-law literal is also patched at its two size fields, offsets 4
 * and 42, to give the expected header of a new file.
 */
#include "common/recording/spool_header.h"

#include <gtest/gtest.h>

namespace sn {
namespace {

// Taking unsigned char allows values above 0x7F, such as 0x80, which a list of signed char would
// reject as narrowing. Building from a range keeps the zero bytes.
std::string Bytes(std::initializer_list<unsigned char> list) {
  return std::string(list.begin(), list.end());
}

// Written from the layout tables: 46-byte A-law stereo, data size 0x00012345.
const std::string kAlawGolden = Bytes({
    'R',  'I',  'F',  'F',  0x6B, 0x23, 0x01, 0x00,                          // RIFF, data + 38
    'W',  'A',  'V',  'E',  'f',  'm',  't',  ' ',  0x12, 0x00, 0x00, 0x00,  // fmt chunk 18
    0x06, 0x00, 0x02, 0x00,                                                  // A-law, 2 channels
    0x40, 0x1F, 0x00, 0x00, 0x80, 0x3E, 0x00, 0x00,                          // 8000, 16000
    0x02, 0x00, 0x08, 0x00, 0x00, 0x00,  // align 2, 8 bits, no extra
    'd',  'a',  't',  'a',  0x45, 0x23, 0x01, 0x00,
});

// 44-byte PCM mono, data size 0x00012345.
const std::string kPcmGolden = Bytes({
    'R',  'I',  'F',  'F',  0x69, 0x23, 0x01, 0x00,                          // RIFF, data + 36
    'W',  'A',  'V',  'E',  'f',  'm',  't',  ' ',  0x10, 0x00, 0x00, 0x00,  // fmt chunk 16
    0x01, 0x00, 0x01, 0x00,                                                  // PCM, 1 channel
    0x40, 0x1F, 0x00, 0x00, 0x40, 0x1F, 0x00, 0x00,                          // 8000, 8000
    0x01, 0x00, 0x08, 0x00,                                                  // align 1, 8 bits
    'd',  'a',  't',  'a',  0x45, 0x23, 0x01, 0x00,
});

TEST(SpoolHeader, ByteForByteAsTheLayouts) {
  ASSERT_EQ(kAlawGolden.size(), 46u);
  ASSERT_EQ(kPcmGolden.size(), 44u);
  // The RIFF size leaves out its own first 8 bytes: 46 - 8 = 38, and 0x12345 + 38 = 0x1236B,
  // stored low byte first. For PCM it is 44 - 8 = 36, which gives 0x12369.
  EXPECT_EQ(SpoolHeader(Family::kVA, 0x12345), kAlawGolden);
  EXPECT_EQ(SpoolHeader(Family::kVC, 0x12345), kAlawGolden);
  EXPECT_EQ(SpoolHeader(Family::kVB, 0x12345), kPcmGolden);
  EXPECT_EQ(SpoolHeaderLength(Family::kVB), 44u);
}

TEST(SpoolHeader, NewAlawFileClaimsEightSeconds) {
  std::string expected = kAlawGolden;
  // 8 seconds at 16000 bytes per second are 128000 bytes, and the RIFF size adds 38.
  expected.replace(4, 4, Bytes({0x26, 0xF4, 0x01, 0x00}));   // 128038
  expected.replace(42, 4, Bytes({0x00, 0xF4, 0x01, 0x00}));  // 128000
  EXPECT_EQ(AlawStereoHeader(kAlawNewFileDataSize + kAlawRiffExtra, kAlawNewFileDataSize),
            expected);
}

TEST(SpoolHeader, SizesWrapAt32Bits) {
  const std::string h = SpoolHeader(Family::kVA, 0xFFFFFFF0u);
  // 0xFFFFFFF0 + 38 = 0x100000016, of which the low 32 bits remain; the data size itself is kept
  // as given.
  EXPECT_EQ(h.substr(4, 4), Bytes({0x16, 0x00, 0x00, 0x00}));
  EXPECT_EQ(h.substr(42, 4), Bytes({0xF0, 0xFF, 0xFF, 0xFF}));
}

}  // namespace
}  // namespace sn
