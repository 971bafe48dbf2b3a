#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/protocol/byte_source.h"

namespace sn {

// Reads a message's fields from a ByteSource. Every failure throws ProtocolError; Decode
// (message_codec.h) turns it into a result.
class FieldReader {
 public:
  explicit FieldReader(ByteSource& source) : source_(source) {}

  // The letter of a 2-byte command field ('\0' for an empty one).
  char Command();
  // A field's text: the bytes before the first zero, in UTF-8, trimmed of codes <= 32.
  std::string Text(size_t width);
  // A field's bytes before the first zero, unconverted and untrimmed.
  std::string RawField(size_t width);
  // Exactly n bytes as they came.
  std::string Raw(size_t n);
  // A decimal integer (an optional sign, then digits, within 32 bits); anything else is
  // kMalformed.
  int32_t Int(size_t width);
  // "1" is set; every other value is clear.
  bool Flag(size_t width = 1);
  // A count of records of at least `recordBytes` bytes each: refused (kTooLarge) above
  // `limit` or when that many records cannot fit in what remains, before anything is read
  // or allocated for them.
  size_t Count(size_t width, size_t recordBytes, size_t limit = SIZE_MAX);

  size_t Remaining() const { return source_.Remaining(); }

 private:
  ByteSource& source_;
};

// A decimal integer text as the protocol writes it; false for anything else.
bool ParseWireInt(const std::string& text, int32_t& value);

}  // namespace sn
