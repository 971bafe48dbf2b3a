#pragma once
#include <cstddef>
#include <cstdint>

namespace sn {

// ITU G.711 companding between 16-bit linear samples and 8-bit A-law / mu-law codes, with
// tables of our own built from the recommendation's segment rules. Decoded values are on the
// 16-bit scale (A-law +-8 .. +-32256, mu-law 0 .. +-32124); encoding uses the top 12 bits
// (A-law) or 14 bits (mu-law) of the sample, as G.711 defines.
uint8_t LinearToAlaw(int16_t sample);
int16_t AlawToLinear(uint8_t code);
uint8_t LinearToMulaw(int16_t sample);
int16_t MulawToLinear(uint8_t code);

void LinearToAlaw(const int16_t* samples, size_t count, uint8_t* codes);
void LinearToMulaw(const int16_t* samples, size_t count, uint8_t* codes);
void AlawToLinear(const uint8_t* codes, size_t count, int16_t* samples);
void MulawToLinear(const uint8_t* codes, size_t count, int16_t* samples);

}  // namespace sn
