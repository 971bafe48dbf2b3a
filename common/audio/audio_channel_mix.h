#pragma once
#include <cstddef>
#include <cstdint>

namespace sn {

// 8-bit WAV PCM (unsigned, 128 = silence) onto the 16-bit scale: (x - 128) * 256.
void Pcm8ToPcm16(const uint8_t* in, size_t count, int16_t* out);
// One channel from two: the average of the pair (rounded down), held to the 16-bit range.
void StereoToMono(const int16_t* in, size_t frames, int16_t* out);
// Two equal channels from one.
void MonoToStereo(const int16_t* in, size_t frames, int16_t* out);

}  // namespace sn
