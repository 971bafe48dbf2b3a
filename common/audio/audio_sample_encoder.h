#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "common/audio/audio_encoder_base.h"

namespace sn {

// Codecs that code each sample on its own into a fixed number of bytes (linear PCM, G.711):
// nothing is held back between calls, and the samples pass through one output buffer.
class SampleEncoder : public EncoderBase {
 public:
  size_t BufferBytes() const override { return out_.size(); }

 protected:
  // Sets the stream's layout; Start calls it once the format is accepted.
  void SetLayout(size_t channels, size_t bytesPerSample) {
    channels_ = channels;
    bytesPerSample_ = bytesPerSample;
  }
  // Codes `count` samples into count * bytesPerSample bytes.
  virtual void CodeSamples(const int16_t* samples, size_t count, uint8_t* out) const = 0;

 private:
  EncoderStatus EncodeFrames(const int16_t* samples, size_t frames) final;

  std::array<uint8_t, 8192> out_{};
  size_t channels_ = 1;
  size_t bytesPerSample_ = 1;
};

}  // namespace sn
