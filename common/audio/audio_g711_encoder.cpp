/*
 * Codes 16-bit samples into G.711 at one byte each, for 8000 Hz mono or stereo. Start checks the
 * format and fixes the law for the stream; CodeSamples then only follows that choice.
 */
#include <memory>

#include "common/audio/audio_g711.h"
#include "common/audio/audio_sample_encoder.h"

namespace sn {

namespace {

// A-law or mu-law, one byte per sample, channels interleaved as given.
class G711Encoder : public SampleEncoder {
 protected:
  EncoderStatus Start(const StoredAudioFormat& format) override {
    const AudioFormatRecord& f = format.record;
    // The derived fields must agree with the channel count: stereo needs blockAlign 2 and
    // avgBytesPerSec 16000.
    if ((f.formatTag != kFormatTagALaw && f.formatTag != kFormatTagMuLaw) || f.bitsPerSample != 8 ||
        (f.channels != 1 && f.channels != 2) || f.samplesPerSec != 8000 ||
        f.blockAlign != f.channels || f.avgBytesPerSec != f.samplesPerSec * f.channels)
      return EncoderStatus::kUnsupported;
    mulaw_ = f.formatTag == kFormatTagMuLaw;
    SetLayout(f.channels, 1);
    return EncoderStatus::kOk;
  }

  // n counts samples across channels, not frames, so out receives exactly n bytes.
  void CodeSamples(const int16_t* samples, size_t n, uint8_t* out) const override {
    if (mulaw_)
      LinearToMulaw(samples, n, out);
    else
      LinearToAlaw(samples, n, out);
  }

 private:
  bool mulaw_ = false;
};

}  // namespace

std::unique_ptr<AudioEncoder> MakeG711Encoder() {
  return std::make_unique<G711Encoder>();
}

}  // namespace sn
