#include <gsm.h>

#include <array>
#include <memory>

#include "common/audio_encoder.h"
#include "common/audio_frame_blocker.h"

namespace sn {

namespace {

constexpr size_t kFrameSamples = 160;
constexpr size_t kBlockSamples = 2 * kFrameSamples;  // one WAV block holds two GSM frames
constexpr size_t kBlockBytes = 65;                   // 32 + 33 bytes in WAV49 packing

// GSM 06.10 full rate through libgsm in WAV49 packing: each 65-byte block carries two frames
// of 160 samples (the first packed into 32 bytes, the second into 33). A last partial block
// is completed with 16-bit silence (0), since WAV readers take whole blocks only.
class GsmEncoder : public AudioEncoder {
 public:
  ~GsmEncoder() override {
    if (gsm_ != nullptr) gsm_destroy(gsm_);
  }

  EncoderStatus Open(const EncoderFormat& f, ByteSink& sink) override {
    open_ = false;
    if (f.tag != format_tag::kGsm610 || f.channels != 1 || f.samplesPerSecond != 8000 ||
        f.blockAlign != kBlockBytes || f.bytesPerSecond != 8000 * kBlockBytes / kBlockSamples)
      return EncoderStatus::kUnsupported;
    if (f.extraBytes.size() >= 2) {
      const auto* e = reinterpret_cast<const uint8_t*>(f.extraBytes.data());
      if ((e[0] | (e[1] << 8)) != static_cast<int>(kBlockSamples))
        return EncoderStatus::kUnsupported;
    }
    if (gsm_ != nullptr) gsm_destroy(gsm_);
    gsm_ = gsm_create();
    if (gsm_ == nullptr) return EncoderStatus::kCodecError;
    int on = 1;
    if (gsm_option(gsm_, GSM_OPT_WAV49, &on) < 0) return EncoderStatus::kCodecError;
    blocker_.Reset(kBlockSamples, 1);
    sink_ = &sink;
    open_ = true;
    return EncoderStatus::kOk;
  }

  EncoderStatus Encode(const int16_t* samples, size_t frames) override {
    if (!open_) return EncoderStatus::kNotOpen;
    if (samples == nullptr && frames != 0) return Fail(EncoderStatus::kBadInput);
    while (frames > 0) {
      if (blocker_.Take(samples, frames)) {
        if (EncoderStatus s = WriteBlock(); s != EncoderStatus::kOk) return s;
      }
    }
    return EncoderStatus::kOk;
  }

  EncoderStatus Flush() override {
    if (!open_) return EncoderStatus::kNotOpen;
    if (blocker_.pending() > 0) {
      blocker_.PadWithSilence();
      if (EncoderStatus s = WriteBlock(); s != EncoderStatus::kOk) return s;
    }
    open_ = false;
    return EncoderStatus::kOk;
  }

  size_t BufferBytes() const override {
    return blocker_.bufferBytes() + sizeof(frame_) + sizeof(out_);
  }

 private:
  EncoderStatus WriteBlock() {
    const int16_t* in = blocker_.block();
    // libgsm takes a non-const frame; it is copied so the block stays as read.
    std::copy(in, in + kFrameSamples, frame_.begin());
    gsm_encode(gsm_, frame_.data(), out_.data());
    std::copy(in + kFrameSamples, in + kBlockSamples, frame_.begin());
    gsm_encode(gsm_, frame_.data(), out_.data() + 32);
    if (!sink_->Write(out_.data(), out_.size())) return Fail(EncoderStatus::kSinkError);
    return EncoderStatus::kOk;
  }

  EncoderStatus Fail(EncoderStatus s) {
    open_ = false;
    return s;
  }

  gsm gsm_ = nullptr;
  FrameBlocker blocker_;
  std::array<gsm_signal, kFrameSamples> frame_{};
  std::array<gsm_byte, kBlockBytes> out_{};
  ByteSink* sink_ = nullptr;
  bool open_ = false;
};

}  // namespace

std::unique_ptr<AudioEncoder> MakeGsmEncoder() {
  return std::make_unique<GsmEncoder>();
}

}  // namespace sn
