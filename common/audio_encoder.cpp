#include "common/audio_encoder.h"

namespace sn {

namespace {

// Discards what it is given; lets CanEncode run a real Open without writing anywhere.
class NullSink : public ByteSink {
 public:
  bool Write(const uint8_t*, size_t) override { return true; }
};

}  // namespace

std::unique_ptr<AudioEncoder> MakeAudioEncoder(const EncoderFormat& format) {
  switch (format.tag) {
    case format_tag::kPcm:
      return MakePcmEncoder();
    case format_tag::kAlaw:
    case format_tag::kMulaw:
      return MakeG711Encoder();
    case format_tag::kImaAdpcm:
      return MakeImaAdpcmEncoder();
    case format_tag::kGsm610:
      return MakeGsmEncoder();
    case format_tag::kMpegLayer3:
      return MakeMp3Encoder();
    default:
      return nullptr;
  }
}

bool CanEncode(const EncoderFormat& format) {
  auto encoder = MakeAudioEncoder(format);
  NullSink sink;
  return encoder && encoder->Open(format, sink) == EncoderStatus::kOk;
}

}  // namespace sn
