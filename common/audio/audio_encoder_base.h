#pragma once
#include <cstddef>
#include <cstdint>

#include "common/audio/audio_encoder.h"

namespace sn {

// The stream handling every encoder shares: Open checks the format and starts the codec,
// Encode and Flush are refused unless open, null samples are bad input, and the first failure
// closes the stream. A codec supplies only its own steps below; each returns kOk or the
// failure to report.
class EncoderBase : public AudioEncoder {
 public:
  EncoderStatus Open(const StoredAudioFormat& format, ByteSink& sink) final;
  EncoderStatus Encode(const int16_t* samples, size_t frames) final;
  EncoderStatus Flush() final;

 protected:
  // Checks the format (kUnsupported when it cannot be written) and sets the codec up for it.
  virtual EncoderStatus Start(const StoredAudioFormat& format) = 0;
  virtual EncoderStatus EncodeFrames(const int16_t* samples, size_t frames) = 0;
  // Writes what the codec still holds at the end of the stream.
  virtual EncoderStatus FinishStream() { return EncoderStatus::kOk; }
  // Frees codec state; called before a new stream starts, after the stream ends and after a
  // failure.
  virtual void Release() {}

  // Hands bytes to the sink: kSinkError when it does not take them.
  EncoderStatus Emit(const uint8_t* data, size_t size);

 private:
  EncoderStatus Ended(EncoderStatus status);

  ByteSink* sink_ = nullptr;
  bool open_ = false;
};

// Block formats (IMA ADPCM, GSM) begin their format-specific bytes with wSamplesPerBlock:
// true when it is absent or equals `samplesPerBlock`.
bool SamplesPerBlockAgrees(const StoredAudioFormat& format, size_t samplesPerBlock);

}  // namespace sn
