#pragma once
#include <memory>

#include "common/audio/audio_encoder.h"

namespace sn::test {

// An encoder that fails at its n-th Encode call, or at Flush.
class FailingEncoder : public AudioEncoder {
 public:
  FailingEncoder(std::unique_ptr<AudioEncoder> real, int failAt)
      : real_(std::move(real)), failAt_(failAt) {}
  EncoderStatus Open(const StoredAudioFormat& f, ByteSink& s) override { return real_->Open(f, s); }
  EncoderStatus Encode(const int16_t* p, size_t n) override {
    if (calls_++ == failAt_) return EncoderStatus::kCodecError;
    return real_->Encode(p, n);
  }
  EncoderStatus Flush() override {
    if (calls_ == failAt_) return EncoderStatus::kCodecError;
    return real_->Flush();
  }
  size_t BufferBytes() const override { return real_->BufferBytes(); }

 private:
  std::unique_ptr<AudioEncoder> real_;
  int failAt_;
  int calls_ = 0;
};

}  // namespace sn::test
