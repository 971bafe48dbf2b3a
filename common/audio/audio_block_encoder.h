#pragma once
#include <cstddef>
#include <cstdint>

#include "common/audio/audio_encoder_base.h"
#include "common/audio/audio_frame_blocker.h"

namespace sn {

// Codecs that code fixed blocks of frames (IMA ADPCM, GSM): the frames are gathered into
// whole blocks across calls, and a last partial block is completed with 16-bit silence (0),
// since WAV readers take whole blocks only.
class BlockEncoder : public EncoderBase {
 protected:
  // Sets the block of the stream; Start calls it once the format is accepted.
  void SetBlock(size_t framesPerBlock, size_t channels) {
    blocker_.Reset(framesPerBlock, channels);
  }
  // Codes one whole block (framesPerBlock interleaved frames) and emits it.
  virtual EncoderStatus EncodeBlock(const int16_t* block) = 0;
  size_t blockBufferBytes() const { return blocker_.bufferBytes(); }

 private:
  EncoderStatus EncodeFrames(const int16_t* samples, size_t frames) final;
  EncoderStatus FinishStream() final;

  FrameBlocker blocker_;
};

}  // namespace sn
