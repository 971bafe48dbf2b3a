#include <memory>

#include "common/audio/audio_sample_encoder.h"

namespace sn {

namespace {

// Linear PCM of 8 bits (unsigned, 128 = silence, as WAV defines it) or 16 bits (signed,
// little-endian), channels interleaved as given.
class PcmEncoder : public SampleEncoder {
 protected:
  EncoderStatus Start(const StoredAudioFormat& format) override {
    const AudioFormatRecord& f = format.record;
    const uint16_t bytes = f.bitsPerSample / 8;
    if (f.formatTag != kFormatTagPcm || (f.bitsPerSample != 8 && f.bitsPerSample != 16) ||
        (f.channels != 1 && f.channels != 2) || f.samplesPerSec != 8000 ||
        f.blockAlign != f.channels * bytes || f.avgBytesPerSec != f.samplesPerSec * f.blockAlign)
      return EncoderStatus::kUnsupported;
    wide_ = bytes == 2;
    SetLayout(f.channels, bytes);
    return EncoderStatus::kOk;
  }

  void CodeSamples(const int16_t* samples, size_t n, uint8_t* out) const override {
    if (!wide_) {
      for (size_t i = 0; i < n; ++i) {
        // Rounded to the nearest 8-bit step; the top step saturates.
        const int v = (samples[i] + 128) >> 8;
        out[i] = static_cast<uint8_t>((v > 127 ? 127 : v) + 128);
      }
    } else {
      for (size_t i = 0; i < n; ++i) {
        const auto v = static_cast<uint16_t>(samples[i]);
        out[2 * i] = static_cast<uint8_t>(v & 0xFF);
        out[2 * i + 1] = static_cast<uint8_t>(v >> 8);
      }
    }
  }

 private:
  bool wide_ = false;
};

}  // namespace

std::unique_ptr<AudioEncoder> MakePcmEncoder() {
  return std::make_unique<PcmEncoder>();
}

}  // namespace sn
