#pragma once
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "platform/tcp_stream.h"

namespace sn {

// The field form of the console protocol and of the watchdog request: exactly N bytes of
// Windows-1251 text, zero-padded, cut at N bytes when the text is longer. Text on our side
// is UTF-8; widths count bytes of the 1251 text.

// Zero-fills `field` and lays the text's 1251 bytes over it from the first byte, at most
// field.size() of them. The length of `field` is never changed.
void TextToFieldBytes(std::string_view text, std::span<char> field);

// The bytes before the first zero (all of them when there is none), converted to UTF-8 and
// trimmed of characters of code 32 or lower at both ends.
std::string FieldBytesToText(std::span<const char> field);

// A raw-bytes field: zero-fills `field` and copies `bytes` over it as they are (text already
// in 1251, or binary), at most field.size() of them.
void BytesToFieldBytes(std::string_view bytes, std::span<char> field);

// The bytes before the first zero (all of them when there is none), unconverted and untrimmed.
std::string FieldBytesRaw(std::span<const char> field);

// The text's 1251 form blank-padded on the right or cut to exactly `width` bytes, so that a
// record of such pieces keeps its size whatever the letters are.
std::string PadRightCp1251(std::string_view text, size_t width);

// Writes the text as one field of `width` bytes in one write. Connection errors reach the
// caller as TcpError.
void SendField(TcpStream& connection, std::string_view text, size_t width);

// Reads exactly `width` bytes and returns their text. A time-out or a connection closed
// before `width` bytes came throws TcpError; no text is returned then.
std::string ReceiveField(TcpStream& connection, size_t width);

}  // namespace sn
