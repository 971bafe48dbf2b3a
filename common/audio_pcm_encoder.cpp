#include <array>
#include <memory>

#include "common/audio_encoder.h"

namespace sn {

namespace {

// Linear PCM of 8 bits (unsigned, 128 = silence, as WAV defines it) or 16 bits (signed,
// little-endian), channels interleaved as given.
class PcmEncoder : public AudioEncoder {
 public:
  EncoderStatus Open(const EncoderFormat& f, ByteSink& sink) override {
    open_ = false;
    const uint16_t bytes = f.bitsPerSample / 8;
    if (f.tag != format_tag::kPcm || (f.bitsPerSample != 8 && f.bitsPerSample != 16) ||
        (f.channels != 1 && f.channels != 2) || f.samplesPerSecond != 8000 ||
        f.blockAlign != f.channels * bytes || f.bytesPerSecond != f.samplesPerSecond * f.blockAlign)
      return EncoderStatus::kUnsupported;
    bytesPerSample_ = bytes;
    channels_ = f.channels;
    sink_ = &sink;
    open_ = true;
    return EncoderStatus::kOk;
  }

  EncoderStatus Encode(const int16_t* samples, size_t frames) override {
    if (!open_) return EncoderStatus::kNotOpen;
    if (samples == nullptr && frames != 0) return Fail(EncoderStatus::kBadInput);
    size_t count = frames * channels_;
    const size_t chunk = out_.size() / bytesPerSample_;
    while (count > 0) {
      const size_t n = count < chunk ? count : chunk;
      if (bytesPerSample_ == 1) {
        for (size_t i = 0; i < n; ++i) {
          // Rounded to the nearest 8-bit step; the top step saturates.
          const int v = (samples[i] + 128) >> 8;
          out_[i] = static_cast<uint8_t>((v > 127 ? 127 : v) + 128);
        }
      } else {
        for (size_t i = 0; i < n; ++i) {
          const auto v = static_cast<uint16_t>(samples[i]);
          out_[2 * i] = static_cast<uint8_t>(v & 0xFF);
          out_[2 * i + 1] = static_cast<uint8_t>(v >> 8);
        }
      }
      if (!sink_->Write(out_.data(), n * bytesPerSample_)) return Fail(EncoderStatus::kSinkError);
      samples += n;
      count -= n;
    }
    return EncoderStatus::kOk;
  }

  EncoderStatus Flush() override {
    if (!open_) return EncoderStatus::kNotOpen;
    open_ = false;
    return EncoderStatus::kOk;
  }

  size_t BufferBytes() const override { return out_.size(); }

 private:
  EncoderStatus Fail(EncoderStatus s) {
    open_ = false;
    return s;
  }

  std::array<uint8_t, 8192> out_{};
  ByteSink* sink_ = nullptr;
  uint16_t bytesPerSample_ = 1;
  uint16_t channels_ = 1;
  bool open_ = false;
};

}  // namespace

std::unique_ptr<AudioEncoder> MakePcmEncoder() {
  return std::make_unique<PcmEncoder>();
}

}  // namespace sn
