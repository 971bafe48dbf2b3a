/*
 * Picks a codec by format tag alone, leaving the other fields to Open, and tests a format by
 * running that same Open, so both answers agree.
 */
#include "common/audio/audio_encoder.h"

namespace sn {

namespace {

// Discards what it is given; lets CanEncode run a real Open without writing anywhere.
class NullSink : public ByteSink {
 public:
  bool Write(const uint8_t*, size_t) override { return true; }
};

}  // namespace

std::unique_ptr<AudioEncoder> MakeAudioEncoder(const StoredAudioFormat& format) {
  switch (format.record.formatTag) {
    case kFormatTagPcm:
      return MakePcmEncoder();
    case kFormatTagALaw:
    case kFormatTagMuLaw:
      return MakeG711Encoder();
    case kFormatTagImaAdpcm:
      return MakeImaAdpcmEncoder();
    case kFormatTagGsm610:
      return MakeGsmEncoder();
    case kFormatTagMpegLayer3:
      return MakeMp3Encoder();
    default:
      return nullptr;
  }
}

bool CanEncode(const StoredAudioFormat& format) {
  auto encoder = MakeAudioEncoder(format);
  NullSink sink;
  // The null test must come first: a tag with no codec gives no encoder, and the answer is then
  // false.
  return encoder && encoder->Open(format, sink) == EncoderStatus::kOk;
}

}  // namespace sn
