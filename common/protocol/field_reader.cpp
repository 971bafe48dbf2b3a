#include "common/protocol/field_reader.h"

#include <charconv>

#include "common/protocol/decode_result.h"
#include "common/protocol/fixed_width_field.h"

namespace sn {

namespace {

std::string ReadBytes(ByteSource& source, size_t n) {
  source.Require(n);
  std::string bytes(n, '\0');
  source.Read(bytes);
  return bytes;
}

}  // namespace

bool ParseWireInt(const std::string& text, int32_t& value) {
  const char* first = text.data();
  const char* last = text.data() + text.size();
  if (first != last && *first == '+') ++first;
  if (first == last) return false;
  const auto [end, ec] = std::from_chars(first, last, value);
  return ec == std::errc() && end == last;
}

char FieldReader::Command() {
  const std::string text = Text(2);
  return text.empty() ? '\0' : text[0];
}

std::string FieldReader::Text(size_t width) {
  return FieldBytesToText(ReadBytes(source_, width));
}

std::string FieldReader::RawField(size_t width) {
  return FieldBytesRaw(ReadBytes(source_, width));
}

std::string FieldReader::Raw(size_t n) {
  return ReadBytes(source_, n);
}

int32_t FieldReader::Int(size_t width) {
  const std::string text = Text(width);
  int32_t value = 0;
  if (!ParseWireInt(text, value))
    throw ProtocolError(DecodeError::Kind::kMalformed, "not a number: \"" + text + "\"");
  return value;
}

bool FieldReader::Flag(size_t width) {
  return Text(width) == "1";
}

size_t FieldReader::Count(size_t width, size_t recordBytes, size_t limit) {
  const int32_t n = Int(width);
  if (n < 0) throw ProtocolError(DecodeError::Kind::kMalformed, "negative count");
  const auto count = static_cast<size_t>(n);
  if (count > limit)
    throw ProtocolError(DecodeError::Kind::kTooLarge,
                        "count " + std::to_string(count) + " above " + std::to_string(limit));
  if (recordBytes > 0 && count > source_.Remaining() / recordBytes)
    throw ProtocolError(DecodeError::Kind::kTooLarge,
                        "count " + std::to_string(count) + " does not fit the message");
  return count;
}

}  // namespace sn
