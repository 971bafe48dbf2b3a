/*
 * Checks ScrambleSettingsText(), which XORs a buffer in place with a repeating 22-byte key. The
 * earlier tests take the key from ScrambleKeyTable() or compare the text with itself, so they name
 * no key bytes; the last one compares fixed bytes and runs only with the default key.
 */
#include "common/settings/settings_scrambler.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace sn {
namespace {

TEST(ScrambleSettingsText, XorsEachByteWithTheKeyByteOfItsPosition) {
  const auto& key = ScrambleKeyTable();
  // Zero bytes come out as the key itself, repeating after 22.
  std::string zeros(45, '\0');
  // 45 bytes are two full rounds of 22 and one more, so byte 44 uses key byte 0 again.
  ScrambleSettingsText(zeros.data(), static_cast<ptrdiff_t>(zeros.size()));
  for (size_t i = 0; i < zeros.size(); ++i)
    EXPECT_EQ(static_cast<uint8_t>(zeros[i]), key[i % 22]) << i;
  // 0xFF bytes come out as the complement of the key.
  std::string ones(3, '\xFF');
  ScrambleSettingsText(ones.data(), 3);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(static_cast<uint8_t>(ones[i]), 0xFF ^ key[i]);
}

TEST(ScrambleSettingsText, TwiceRestoresAndByte22UsesKeyByte0) {
  std::string text = "Администратор, пароль и ещё немного текста";
  const std::string original = text;
  ScrambleSettingsText(text.data(), static_cast<ptrdiff_t>(text.size()));
  EXPECT_NE(text, original);
  // XOR with the original leaves just the key byte, and 22 % 22 = 0.
  EXPECT_EQ(static_cast<uint8_t>(text[22] ^ original[22]),
            static_cast<uint8_t>(text[0] ^ original[0]));
  ScrambleSettingsText(text.data(), static_cast<ptrdiff_t>(text.size()));
  EXPECT_EQ(text, original);
}

TEST(ScrambleSettingsText, LengthZeroOrLessDoesNothing) {
  std::string text = "abc";
  ScrambleSettingsText(text.data(), 0);
  // The length is signed; -5 taken as an unsigned size would run far past the buffer.
  ScrambleSettingsText(text.data(), -5);
  EXPECT_EQ(text, "abc");
}

TEST(ScrambleSettingsText, DefaultKeyTableGoldenBytes) {
  const std::array<uint8_t, kScrambleKeyLength> kDefault = {
      0x3A, 0x91, 0x5C, 0xE7, 0x14, 0xB8, 0x62, 0xD3, 0x07, 0xAF, 0x4E,
      0x29, 0xC5, 0x70, 0x9B, 0x1D, 0xF4, 0x86, 0x53, 0xEA, 0x38, 0x6F,
  };
  // Another key gives other bytes, so such a build skips the comparison instead of failing it.
  if (ScrambleKeyTable() != kDefault) GTEST_SKIP() << "built with its own SN_SCRAMBLE_KEY";
  // "abc": 0x61^0x3A, 0x62^0x91, 0x63^0x5C.
  std::string text = "abc";
  ScrambleSettingsText(text.data(), 3);
  EXPECT_EQ(text, "\x5B\xF3\x3F");
}

}  // namespace
}  // namespace sn
