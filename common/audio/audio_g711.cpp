/*
 * Converts between 16-bit samples and 8-bit A-law and mu-law codes by table lookup. The four
 * coding functions run at compile time to fill the tables, and the public functions just index
 * them. Each law ignores the lowest bits of a sample, so an encode table needs one entry per
 * remaining value: 4096 for A-law, 16384 for mu-law.
 */
#include "common/audio/audio_g711.h"

#include <array>

namespace sn {

namespace {

// Segment rules of G.711 on the 16-bit scale (sign bit set means positive in both laws).
constexpr uint8_t EncodeAlaw(int sample) {
  // ~sample maps -1 to 0 and -32768 to 32767, so the lowest sample does not overflow the range.
  int magnitude = sample < 0 ? (~sample) >> 4 : sample >> 4;  // 11-bit magnitude
  if (magnitude > 15) {
    int exponent = 1;
    // Sample 1000 gives 62, halved once to 31 with exponent 2; 31 - 16 + 32 = 0x2F, 0xAF with the
    // sign, 0xFA after the inversion.
    while (magnitude > 16 + 15) {
      magnitude >>= 1;
      ++exponent;
    }
    magnitude = magnitude - 16 + (exponent << 4);
  }
  if (sample >= 0) magnitude |= 0x80;
  return static_cast<uint8_t>(magnitude ^ 0x55);  // even bits inverted
}

constexpr int16_t DecodeAlaw(uint8_t code) {
  const int value = code ^ 0x55;
  const int exponent = (value & 0x7F) >> 4;
  int mantissa = value & 0x0F;
  if (exponent > 0) mantissa += 16;
  // Adding 8 lands mid-step: 0xFA gives 31, then 504, doubled to 1008. Sample 0 comes back as 8,
  // since A-law has no zero.
  mantissa = (mantissa << 4) + 8;
  if (exponent > 1) mantissa <<= exponent - 1;
  return static_cast<int16_t>(value > 127 ? mantissa : -mantissa);
}

constexpr uint8_t EncodeMulaw(int sample) {
  int biased = (sample < 0 ? (~sample) >> 2 : sample >> 2) + 33;  // 14-bit magnitude + bias
  // Without this limit 8191 + 33 = 8224 would reach segment 9 and make high -1.
  if (biased > 0x1FFF) biased = 0x1FFF;
  int segment = 1;
  for (int i = biased >> 6; i != 0; i >>= 1) ++segment;
  const int high = 8 - segment;
  // Sample 1000 gives biased 283: segment 4, high 4, low 15 - 1 = 14, so 0x4E, and 0xCE with the
  // sign.
  const int low = 15 - ((biased >> segment) & 0x0F);
  int code = (high << 4) | low;
  if (sample >= 0) code |= 0x80;
  return static_cast<uint8_t>(code);
}

constexpr int16_t DecodeMulaw(uint8_t code) {
  const int inverted = ~code & 0xFF;
  const int exponent = (inverted >> 4) & 0x07;
  const int mantissa = inverted & 0x0F;
  const int step = 4 << (exponent + 1);
  // 0xCE inverts to 0x31: 1024 + 64 + 32 - 132 = 988, the bias of 33 being removed on the 16-bit
  // scale.
  const int magnitude = (0x80 << exponent) + step * mantissa + step / 2 - 4 * 33;
  return static_cast<int16_t>(code < 0x80 ? -magnitude : magnitude);
}

// A-law depends on sample >> 4 only, mu-law on sample >> 2 only: index the tables by those.
constexpr auto kAlawEncode = [] {
  std::array<uint8_t, 4096> t{};
  for (int i = 0; i < 4096; ++i) t[i] = EncodeAlaw((i - 2048) * 16);
  return t;
}();
constexpr auto kMulawEncode = [] {
  std::array<uint8_t, 16384> t{};
  for (int i = 0; i < 16384; ++i) t[i] = EncodeMulaw((i - 8192) * 4);
  return t;
}();
constexpr auto kAlawDecode = [] {
  std::array<int16_t, 256> t{};
  for (int i = 0; i < 256; ++i) t[i] = DecodeAlaw(static_cast<uint8_t>(i));
  return t;
}();
constexpr auto kMulawDecode = [] {
  std::array<int16_t, 256> t{};
  for (int i = 0; i < 256; ++i) t[i] = DecodeMulaw(static_cast<uint8_t>(i));
  return t;
}();

}  // namespace

uint8_t LinearToAlaw(int16_t sample) {
  // The shift rounds down to -2048..2047, and the offset makes that 0..4095.
  return kAlawEncode[(sample >> 4) + 2048];
}
int16_t AlawToLinear(uint8_t code) {
  return kAlawDecode[code];
}
uint8_t LinearToMulaw(int16_t sample) {
  return kMulawEncode[(sample >> 2) + 8192];
}
int16_t MulawToLinear(uint8_t code) {
  return kMulawDecode[code];
}

void LinearToAlaw(const int16_t* samples, size_t count, uint8_t* codes) {
  for (size_t i = 0; i < count; ++i) codes[i] = kAlawEncode[(samples[i] >> 4) + 2048];
}
void LinearToMulaw(const int16_t* samples, size_t count, uint8_t* codes) {
  for (size_t i = 0; i < count; ++i) codes[i] = kMulawEncode[(samples[i] >> 2) + 8192];
}

void AlawToLinear(const uint8_t* codes, size_t count, int16_t* samples) {
  for (size_t i = 0; i < count; ++i) samples[i] = kAlawDecode[codes[i]];
}
void MulawToLinear(const uint8_t* codes, size_t count, int16_t* samples) {
  for (size_t i = 0; i < count; ++i) samples[i] = kMulawDecode[codes[i]];
}

}  // namespace sn
