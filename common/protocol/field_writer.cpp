#include "common/protocol/field_writer.h"

#include <span>
#include <stdexcept>

#include "common/protocol/fixed_width_field.h"

namespace sn {

void FieldWriter::Command(char letter) {
  if (letter < 'a' || letter > 'z')
    throw std::invalid_argument(std::string("command letter out of range: ") + letter);
  bytes_ += letter;
  bytes_ += '\0';
}

void FieldWriter::Text(std::string_view text, size_t width) {
  const size_t start = bytes_.size();
  bytes_.resize(start + width);
  TextToFieldBytes(text, std::span<char>(bytes_.data() + start, width));
}

void FieldWriter::Number(int64_t value, size_t width) {
  Text(std::to_string(value), width);
}

void FieldWriter::Flag(bool on, size_t width) {
  Text(on ? "1" : "0", width);
}

void FieldWriter::RawField(std::string_view bytes, size_t width) {
  const size_t start = bytes_.size();
  bytes_.resize(start + width);
  BytesToFieldBytes(bytes, std::span<char>(bytes_.data() + start, width));
}

void FieldWriter::Raw(std::string_view bytes) {
  bytes_.append(bytes);
}

}  // namespace sn
