/*
 * Converts single samples between 16-bit linear and A-law, searching for the segment one way and
 * shifting it back the other.
 */
#include "tools/alaw.h"

namespace sn::tools {

uint8_t LinearToAlaw(int16_t sample) {
  // Top of each of the eight segments of the 13-bit magnitude.
  static constexpr int kSegmentEnd[8] = {0x1F, 0x3F, 0x7F, 0xFF, 0x1FF, 0x3FF, 0x7FF, 0xFFF};
  int value = sample >> 3;
  uint8_t mask = 0xD5;
  if (value < 0) {
    mask = 0x55;
    // Maps -1 to 0 and -4096 to 4095, so both signs share the range 0 to 4095.
    value = -value - 1;
  }
  int segment = 0;
  while (segment < 8 && value > kSegmentEnd[segment]) ++segment;
  if (segment == 8) return static_cast<uint8_t>(0x7F ^ mask);
  int code = segment << 4;
  // For 1000, value is 125 and the segment 2, giving 0x2F and, after the mask, 0xFA;
  // AlawToLinear() turns that into 1008.
  code |= (segment < 2 ? value >> 1 : value >> segment) & 0x0F;
  return static_cast<uint8_t>(code ^ mask);
}

int16_t AlawToLinear(uint8_t code) {
  code ^= 0x55;
  int magnitude = (code & 0x0F) << 4;
  const int segment = (code & 0x70) >> 4;
  if (segment == 0) {
    magnitude += 8;
  } else {
    magnitude += 0x108;
    magnitude <<= segment - 1;
  }
  return static_cast<int16_t>((code & 0x80) ? magnitude : -magnitude);
}

}  // namespace sn::tools
