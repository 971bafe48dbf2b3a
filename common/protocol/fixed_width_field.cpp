#include "common/protocol/fixed_width_field.h"

#include <algorithm>
#include <cstring>

#include "common/text/text_codec.h"

namespace sn {

void TextToFieldBytes(std::string_view text, std::span<char> field) {
  BytesToFieldBytes(Utf8ToCp1251(text), field);
}

void BytesToFieldBytes(std::string_view bytes, std::span<char> field) {
  std::fill(field.begin(), field.end(), '\0');
  std::memcpy(field.data(), bytes.data(), std::min(bytes.size(), field.size()));
}

std::string FieldBytesRaw(std::span<const char> field) {
  const auto end = std::find(field.begin(), field.end(), '\0');
  return std::string(field.data(), static_cast<size_t>(end - field.begin()));
}

std::string PadRightCp1251(std::string_view text, size_t width) {
  std::string bytes = Utf8ToCp1251(text);
  bytes.resize(width, ' ');
  return bytes;
}

std::string FieldBytesToText(std::span<const char> field) {
  const auto end = std::find(field.begin(), field.end(), '\0');
  std::string_view raw(field.data(), static_cast<size_t>(end - field.begin()));
  // Codes 0..32 are the same in 1251 and UTF-8, so trimming before the conversion is exact.
  const auto keep = [](char c) { return static_cast<unsigned char>(c) > 32; };
  const auto first = std::find_if(raw.begin(), raw.end(), keep);
  const auto last = std::find_if(raw.rbegin(), raw.rend(), keep).base();
  if (first >= last) return {};
  return Cp1251ToUtf8(std::string_view(&*first, static_cast<size_t>(last - first)));
}

void SendField(TcpStream& connection, std::string_view text, size_t width) {
  std::string buffer(width, '\0');
  TextToFieldBytes(text, buffer);
  connection.WriteAll(buffer.data(), buffer.size());
}

std::string ReceiveField(TcpStream& connection, size_t width) {
  std::string buffer(width, '\0');
  connection.ReadExactly(buffer.data(), buffer.size());
  return FieldBytesToText(buffer);
}

}  // namespace sn
