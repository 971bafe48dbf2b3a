/*
 * Checks the 200-byte trailer of a recording, which is made in two steps: BuildTagText() lays out
 * number, extensions and caller id as fixed-width text, and RecordingTrailer() turns that text
 * into the bytes of the file. The two forms differ in one byte, at offset 39. The tests cover
 * values that are too long, short, empty, Cyrillic or hold control characters.
 */
#include "common/recording/recording_trailer.h"

#include <gtest/gtest.h>

namespace sn {
namespace {

std::string Blanks(size_t n) {
  return std::string(n, ' ');
}

TEST(RecordingTrailer, BytesFollowTheTable) {
  // 40 and 30 digits overrun fields of 35 and 28 bytes, so both lose their tail, while the
  // 7-character extension list is padded with blanks.
  const std::string number40 = "0123456789012345678901234567890123456789";
  const std::string caller30 = "123456789012345678901234567890";
  const std::string tag = BuildTagText(number40, "101,102", caller30);
  const std::string bytes = RecordingTrailer(tag);

  // 1 "I", 2-4 "NUM", 5-39 number (35), 40 zero, 41-43 "CMT", 44-71 comment (28),
  // 72-75 "ICID", 76-103 caller id (28), 104-107 "IEXT", 108-200 extensions (93).
  std::string golden;
  golden += "I";
  golden += "NUM";
  golden += "01234567890123456789012345678901234";
  golden += std::string(1, '\0');
  golden += "CMT";
  golden += Blanks(28);
  golden += "ICID";
  golden += "1234567890123456789012345678";
  golden += "IEXT";
  golden += "101,102" + Blanks(93 - 7);
  ASSERT_EQ(golden.size(), 200u);
  EXPECT_EQ(bytes, golden);

  // The text form holds "I" where the file holds the zero byte.
  std::string text = golden;
  text[39] = 'I';
  EXPECT_EQ(tag, text);
  EXPECT_EQ(tag.substr(0, 4), "INUM");
}

TEST(RecordingTrailer, EmptyFieldsAreBlankAndControlsBecomeBlanks) {
  const std::string bytes = RecordingTrailer(BuildTagText("", "", ""));
  ASSERT_EQ(bytes.size(), 200u);
  EXPECT_EQ(bytes.substr(4, 35), Blanks(35));
  EXPECT_EQ(bytes[39], '\0');
  EXPECT_EQ(bytes.substr(107), Blanks(93));
  // The search starts at 40 to pass the one zero byte that belongs there.
  EXPECT_EQ(bytes.find('\0', 40), std::string::npos);

  // The length 6 keeps the embedded zero byte in the string. The literals are split because \0
  // would otherwise take in the 3 as an octal digit, and \x7f the 8 as a hex digit.
  const std::string tag = BuildTagText(std::string("12\0"
                                                   "3\t4",
                                                   6),
                                       "1\n2",
                                       "7\x7f"
                                       "8");
  EXPECT_EQ(tag.substr(4, 6), "12 3 4");
  EXPECT_EQ(tag.substr(75, 3), "7 8");
  EXPECT_EQ(tag.substr(107, 3), "1 2");
  EXPECT_EQ(tag.find('\0'), std::string::npos);
}

TEST(RecordingTrailer, TextIsWrittenInCp1251) {
  const std::string tag = BuildTagText("Иван", "", "");
  EXPECT_EQ(tag.substr(4, 4), "\xC8\xE2\xE0\xED");
  EXPECT_EQ(tag.size(), 200u);
}

}  // namespace
}  // namespace sn
