/*
 * Passes samples through the fixed output buffer in chunks: CodeSamples fills it, Emit hands it
 * on, and the first failed Emit ends the call.
 */
#include "common/audio/audio_sample_encoder.h"

namespace sn {

EncoderStatus SampleEncoder::EncodeFrames(const int16_t* samples, size_t frames) {
  size_t count = frames * channels_;
  // In samples, not bytes: 4096 when each takes two bytes.
  const size_t chunk = out_.size() / bytesPerSample_;
  while (count > 0) {
    const size_t n = count < chunk ? count : chunk;
    CodeSamples(samples, n, out_.data());
    if (EncoderStatus s = Emit(out_.data(), n * bytesPerSample_); s != EncoderStatus::kOk) return s;
    samples += n;
    count -= n;
  }
  return EncoderStatus::kOk;
}

}  // namespace sn
