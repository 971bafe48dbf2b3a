#include "common/audio/audio_channel_mix.h"

#include <algorithm>

namespace sn {

void Pcm8ToPcm16(const uint8_t* in, size_t count, int16_t* out) {
  for (size_t i = 0; i < count; ++i) out[i] = static_cast<int16_t>((in[i] - 128) * 256);
}

void StereoToMono(const int16_t* in, size_t frames, int16_t* out) {
  for (size_t i = 0; i < frames; ++i) {
    const int sum = int{in[2 * i]} + int{in[2 * i + 1]};
    out[i] = static_cast<int16_t>(std::clamp(sum >> 1, -32768, 32767));
  }
}

void MonoToStereo(const int16_t* in, size_t frames, int16_t* out) {
  // Backwards, so that in and out may be the same buffer (out twice as long).
  for (size_t i = frames; i-- > 0;) {
    out[2 * i + 1] = in[i];
    out[2 * i] = in[i];
  }
}

}  // namespace sn
