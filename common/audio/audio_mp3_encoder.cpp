#include <lame/lame.h>

#include <array>
#include <cstdarg>
#include <memory>

#include "common/audio/audio_encoder_base.h"

namespace sn {

namespace {

// Frames handed to LAME per call: one MPEG-1 frame's worth, so the output buffer stays small.
constexpr size_t kChunkFrames = 1152;
// LAME's documented worst case for a call: 1.25 x samples + 7200 (also enough for a flush).
constexpr size_t kOutBytes = kChunkFrames * 5 / 4 + 7200;

void Quiet(const char*, va_list) {}

// MPEG-1/2/2.5 Layer III through LAME, constant bit rate. The format's byte rate gives the
// bit rate; at 8000 samples per second only MPEG-2.5 rates 8 to 64 kbit/s exist. LAME is told
// to write at the input's own rate, so nothing is resampled: the stream is MPEG-2.5 frames of
// 576 samples at 8000 Hz, mono or joint stereo as the format's channels say, with no Xing/Info
// frame and no ID3 tag (a WAV holds only audio frames). LAME pads its last frame with silence
// and starts with its encoder delay, as every MP3 does.
class Mp3Encoder : public EncoderBase {
 public:
  ~Mp3Encoder() override { Release(); }

  size_t BufferBytes() const override { return sizeof(out_) + sizeof(left_) + sizeof(right_); }

 protected:
  EncoderStatus Start(const StoredAudioFormat& format) override {
    const AudioFormatRecord& f = format.record;
    if (f.formatTag != kFormatTagMpegLayer3 || (f.channels != 1 && f.channels != 2) ||
        f.samplesPerSec != 8000 || f.avgBytesPerSec % 125 != 0)
      return EncoderStatus::kUnsupported;
    const int kbps = static_cast<int>(f.avgBytesPerSec / 125);
    if (kbps < 8 || kbps > 64 || kbps % 8 != 0) return EncoderStatus::kUnsupported;

    lame_ = lame_init();
    if (lame_ == nullptr) return EncoderStatus::kCodecError;
    lame_set_errorf(lame_, Quiet);
    lame_set_debugf(lame_, Quiet);
    lame_set_msgf(lame_, Quiet);
    lame_set_num_channels(lame_, f.channels);
    lame_set_in_samplerate(lame_, static_cast<int>(f.samplesPerSec));
    lame_set_out_samplerate(lame_, static_cast<int>(f.samplesPerSec));
    lame_set_mode(lame_, f.channels == 1 ? MONO : JOINT_STEREO);
    lame_set_VBR(lame_, vbr_off);
    lame_set_brate(lame_, kbps);
    lame_set_bWriteVbrTag(lame_, 0);
    lame_set_write_id3tag_automatic(lame_, 0);
    if (lame_init_params(lame_) < 0) return EncoderStatus::kUnsupported;
    // Refuse what LAME would silently write otherwise than the format says.
    if (lame_get_out_samplerate(lame_) != static_cast<int>(f.samplesPerSec) ||
        lame_get_brate(lame_) != kbps || (f.channels == 2 && lame_get_mode(lame_) == MONO))
      return EncoderStatus::kUnsupported;
    channels_ = f.channels;
    return EncoderStatus::kOk;
  }

  EncoderStatus EncodeFrames(const int16_t* samples, size_t frames) override {
    while (frames > 0) {
      const size_t n = frames < kChunkFrames ? frames : kChunkFrames;
      int produced;
      if (channels_ == 1) {
        produced = lame_encode_buffer(lame_, samples, nullptr, static_cast<int>(n), out_.data(),
                                      static_cast<int>(out_.size()));
      } else {
        for (size_t i = 0; i < n; ++i) {
          left_[i] = samples[2 * i];
          right_[i] = samples[2 * i + 1];
        }
        produced = lame_encode_buffer(lame_, left_.data(), right_.data(), static_cast<int>(n),
                                      out_.data(), static_cast<int>(out_.size()));
      }
      if (EncoderStatus s = EmitProduced(produced); s != EncoderStatus::kOk) return s;
      samples += n * channels_;
      frames -= n;
    }
    return EncoderStatus::kOk;
  }

  EncoderStatus FinishStream() override {
    return EmitProduced(lame_encode_flush(lame_, out_.data(), static_cast<int>(out_.size())));
  }

  void Release() override {
    if (lame_ != nullptr) lame_close(lame_);
    lame_ = nullptr;
  }

 private:
  EncoderStatus EmitProduced(int produced) {
    if (produced < 0) return EncoderStatus::kCodecError;
    if (produced == 0) return EncoderStatus::kOk;
    return Emit(out_.data(), static_cast<size_t>(produced));
  }

  lame_global_flags* lame_ = nullptr;
  std::array<unsigned char, kOutBytes> out_{};
  std::array<short, kChunkFrames> left_{};
  std::array<short, kChunkFrames> right_{};
  uint16_t channels_ = 1;
};

}  // namespace

std::unique_ptr<AudioEncoder> MakeMp3Encoder() {
  return std::make_unique<Mp3Encoder>();
}

}  // namespace sn
