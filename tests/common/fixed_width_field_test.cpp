#include "common/protocol/fixed_width_field.h"

#include <gtest/gtest.h>

#include <string>

#include "common/protocol/command_field.h"
#include "support/loopback.h"

namespace sn {
namespace {

std::string Encode(const std::string& text, size_t width) {
  std::string field(width, '\x7f');  // not zero, so the fill is seen
  TextToFieldBytes(text, field);
  return field;
}

struct EncodeCase {
  std::string text;
  size_t width;
  std::string bytes;
};

TEST(FixedWidthField, TextToFieldBytes) {
  const EncodeCase cases[] = {
      {"abc", 5, std::string("abc\0\0", 5)},
      {"abcdef", 5, "abcde"},  // cut, no terminating zero
      {"", 5, std::string(5, '\0')},
      {"abcde", 5, "abcde"},
      // Widths count bytes of the 1251 text: six Cyrillic letters are six bytes.
      {"Привет", 4, "\xCF\xF0\xE8\xE2"},
      {"Привет", 8, std::string("\xCF\xF0\xE8\xE2\xE5\xF2\0\0", 8)},
      {"Ёж", 3, std::string("\xA8\xE6\0", 3)},
      {"a\u4E2Db", 4, std::string("a?b\0", 4)},  // outside 1251: the replacement character
  };
  for (const auto& c : cases) EXPECT_EQ(Encode(c.text, c.width), c.bytes) << c.text;
}

struct DecodeCase {
  std::string bytes;
  std::string text;
};

TEST(FixedWidthField, FieldBytesToText) {
  const DecodeCase cases[] = {
      {std::string("\x20\x41\x42\x00\x43", 5), "AB"},  // after the first zero is ignored
      {"abcde", "abcde"},                              // no zero: all of it
      {"\x09\x61\x62\x01\x20", "ab"},                  // codes <= 32 trimmed at both ends
      {std::string("\0abc", 4), ""},
      {std::string("a b\0\0", 5), "a b"},  // inner blanks stay
      {std::string("\xCF\xF0\0", 3), "Пр"},
      {"\xA0"
       "A",
       "\u00A0A"},  // a no-break space (160) is not trimmed
      {std::string(5, ' '), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(FieldBytesToText(c.bytes), c.text) << c.bytes;
}

TEST(FixedWidthField, RoundTripIsTheTextTrimmedAndCut) {
  const DecodeCase cases[] = {
      {"  Привет мир  ", "Привет"},  // 8 bytes: "  Привет"
      {"12345678901", "12345678"},
      {" x ", "x"},
  };
  for (const auto& c : cases) EXPECT_EQ(FieldBytesToText(Encode(c.bytes, 8)), c.text);
}

TEST(FixedWidthField, SendAndReceiveOverASocket) {
  auto [client, server] = test::LoopbackPair();
  SendField(client, "Линия 1", 10);
  char raw[10];
  server.ReadExactly(raw, sizeof raw);
  EXPECT_EQ(std::string(raw, 10), std::string("\xCB\xE8\xED\xE8\xFF 1\0\0\0", 10));
  SendField(server, "ответ", 100);
  EXPECT_EQ(ReceiveField(client, 100), "ответ");
}

TEST(FixedWidthField, ReceiveFieldOfHalfAFieldTimesOut) {
  auto [client, server] = test::LoopbackPair();
  client.WriteAll("12345", 5);
  server.SetReadTimeout(std::chrono::milliseconds(50));
  try {
    const std::string text = ReceiveField(server, 10);
    FAIL() << "returned " << text;
  } catch (const TcpError& e) {
    EXPECT_EQ(e.kind(), TcpError::Kind::kTimeout);
  }
}

TEST(FixedWidthField, RawBytesFieldAndThe1251Pad) {
  std::string field(5, '\x7f');
  BytesToFieldBytes(std::string("\xCF\x01\xFF", 3), field);  // copied as they are
  EXPECT_EQ(field, std::string("\xCF\x01\xFF\0\0", 5));
  BytesToFieldBytes("abcdefg", field);
  EXPECT_EQ(field, "abcde");
  EXPECT_EQ(FieldBytesRaw(std::string(" a \0b", 5)), " a ");  // not trimmed, not converted
  EXPECT_EQ(FieldBytesRaw(std::string("\xCF\xF0", 2)), "\xCF\xF0");

  const DecodeCase pads[] = {
      {"", "     "},
      {"Линия", "\xCB\xE8\xED\xE8\xFF"},     // five letters, five bytes, no pad
      {"Лин", "\xCB\xE8\xED  "},             // padded on the 1251 form, not on UTF-8
      {"Приёмная", "\xCF\xF0\xE8\xB8\xEC"},  // cut to five bytes
  };
  for (const auto& c : pads) EXPECT_EQ(PadRightCp1251(c.bytes, 5), c.text) << c.bytes;
}

TEST(CommandField, IsOneLetterAndAZero) {
  auto [client, server] = test::LoopbackPair();
  SendCommandField(client, 'w');
  char raw[2];
  server.ReadExactly(raw, 2);
  EXPECT_EQ(std::string(raw, 2), std::string("w\0", 2));
  SendCommandField(client, 'a');
  EXPECT_EQ(ReceiveCommandField(server), 'a');
  client.WriteAll("\0\0", 2);
  EXPECT_EQ(ReceiveCommandField(server), '\0');
  EXPECT_THROW(SendCommandField(client, 'A'), std::invalid_argument);
  EXPECT_THROW(SendCommandField(client, '\0'), std::invalid_argument);
}

}  // namespace
}  // namespace sn
