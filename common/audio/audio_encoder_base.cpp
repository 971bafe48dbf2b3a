/*
 * Guards a codec's steps with one open flag: a stream's end or failure passes through Ended, which
 * closes it and releases the codec.
 */
#include "common/audio/audio_encoder_base.h"

namespace sn {

EncoderStatus EncoderBase::Open(const StoredAudioFormat& format, ByteSink& sink) {
  open_ = false;
  Release();
  // sink_ is set only after Start succeeds, so a codec's Start must not call Emit.
  if (EncoderStatus s = Start(format); s != EncoderStatus::kOk) return Ended(s);
  sink_ = &sink;
  open_ = true;
  return EncoderStatus::kOk;
}

EncoderStatus EncoderBase::Encode(const int16_t* samples, size_t frames) {
  if (!open_) return EncoderStatus::kNotOpen;
  if (samples == nullptr && frames != 0) return Ended(EncoderStatus::kBadInput);
  if (EncoderStatus s = EncodeFrames(samples, frames); s != EncoderStatus::kOk) return Ended(s);
  return EncoderStatus::kOk;
}

EncoderStatus EncoderBase::Flush() {
  if (!open_) return EncoderStatus::kNotOpen;
  // FinishStream runs first because it may still need the codec state that Ended releases; even
  // after success a new Open is needed.
  return Ended(FinishStream());
}

EncoderStatus EncoderBase::Emit(const uint8_t* data, size_t size) {
  return sink_->Write(data, size) ? EncoderStatus::kOk : EncoderStatus::kSinkError;
}

EncoderStatus EncoderBase::Ended(EncoderStatus status) {
  open_ = false;
  Release();
  return status;
}

bool SamplesPerBlockAgrees(const StoredAudioFormat& format, size_t samplesPerBlock) {
  if (format.extra.size() < 2) return true;
  const auto* e = reinterpret_cast<const uint8_t*>(format.extra.data());
  // Little-endian: F9 01 reads as 505.
  return static_cast<size_t>(e[0] | (e[1] << 8)) == samplesPerBlock;
}

}  // namespace sn
