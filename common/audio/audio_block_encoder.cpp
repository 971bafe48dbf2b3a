/*
 * Codes each block as it fills, several or none per call since Take advances samples and frames
 * itself; a stream ending on a block boundary gets no padding.
 */
#include "common/audio/audio_block_encoder.h"

namespace sn {

EncoderStatus BlockEncoder::EncodeFrames(const int16_t* samples, size_t frames) {
  while (frames > 0) {
    if (blocker_.Take(samples, frames)) {
      if (EncoderStatus s = EncodeBlock(blocker_.block()); s != EncoderStatus::kOk) return s;
    }
  }
  return EncoderStatus::kOk;
}

EncoderStatus BlockEncoder::FinishStream() {
  if (blocker_.pending() == 0) return EncoderStatus::kOk;
  blocker_.PadWithSilence();
  return EncodeBlock(blocker_.block());
}

}  // namespace sn
