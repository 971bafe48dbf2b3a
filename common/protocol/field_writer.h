#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace sn {

// Builds a message's bytes field by field in the protocol's coding: fixed-width 1251 text,
// zero-padded or cut; numbers as decimal text; flags "1" or "0".
class FieldWriter {
 public:
  // The 2-byte command field: the letter and a zero byte. Throws std::invalid_argument for
  // anything but 'a'..'z'.
  void Command(char letter);
  // A UTF-8 text as a field of `width` bytes of its 1251 form.
  void Text(std::string_view text, size_t width);
  void Number(int64_t value, size_t width);
  void Flag(bool on, size_t width = 1);
  // Bytes already in 1251 (or binary) as a field of `width` bytes, zero-padded or cut.
  void RawField(std::string_view bytes, size_t width);
  // Bytes as they are, no field around them.
  void Raw(std::string_view bytes);

  const std::string& bytes() const { return bytes_; }
  std::string Take() { return std::move(bytes_); }

 private:
  std::string bytes_;
};

}  // namespace sn
