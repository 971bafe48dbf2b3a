#include <gsm.h>

#include <algorithm>
#include <array>
#include <memory>

#include "common/audio/audio_block_encoder.h"

namespace sn {

namespace {

constexpr size_t kFrameSamples = 160;
constexpr size_t kBlockSamples = 2 * kFrameSamples;  // one WAV block holds two GSM frames
constexpr size_t kBlockBytes = 65;                   // 32 + 33 bytes in WAV49 packing

// GSM 06.10 full rate through libgsm in WAV49 packing: each 65-byte block carries two frames
// of 160 samples (the first packed into 32 bytes, the second into 33).
class GsmEncoder : public BlockEncoder {
 public:
  ~GsmEncoder() override { Release(); }

  size_t BufferBytes() const override { return blockBufferBytes() + sizeof(frame_) + sizeof(out_); }

 protected:
  EncoderStatus Start(const StoredAudioFormat& format) override {
    const AudioFormatRecord& f = format.record;
    if (f.formatTag != kFormatTagGsm610 || f.channels != 1 || f.samplesPerSec != 8000 ||
        f.blockAlign != kBlockBytes || f.avgBytesPerSec != 8000 * kBlockBytes / kBlockSamples ||
        !SamplesPerBlockAgrees(format, kBlockSamples))
      return EncoderStatus::kUnsupported;
    gsm_ = gsm_create();
    if (gsm_ == nullptr) return EncoderStatus::kCodecError;
    int on = 1;
    if (gsm_option(gsm_, GSM_OPT_WAV49, &on) < 0) return EncoderStatus::kCodecError;
    SetBlock(kBlockSamples, 1);
    return EncoderStatus::kOk;
  }

  EncoderStatus EncodeBlock(const int16_t* in) override {
    // libgsm takes a non-const frame; it is copied so the block stays as read.
    std::copy(in, in + kFrameSamples, frame_.begin());
    gsm_encode(gsm_, frame_.data(), out_.data());
    std::copy(in + kFrameSamples, in + kBlockSamples, frame_.begin());
    gsm_encode(gsm_, frame_.data(), out_.data() + 32);
    return Emit(out_.data(), out_.size());
  }

  void Release() override {
    if (gsm_ != nullptr) gsm_destroy(gsm_);
    gsm_ = nullptr;
  }

 private:
  gsm gsm_ = nullptr;
  std::array<gsm_signal, kFrameSamples> frame_{};
  std::array<gsm_byte, kBlockBytes> out_{};
};

}  // namespace

std::unique_ptr<AudioEncoder> MakeGsmEncoder() {
  return std::make_unique<GsmEncoder>();
}

}  // namespace sn
