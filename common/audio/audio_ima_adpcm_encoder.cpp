#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "common/audio/audio_block_encoder.h"

namespace sn {

namespace {

constexpr std::array<int, 89> kStepTable = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,   21,    23,
    25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,   73,    80,
    88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,  253,   279,
    307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,  876,   963,
    1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749, 3024,  3327,
    3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493, 10442, 11487,
    12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
constexpr std::array<int, 16> kIndexTable = {-1, -1, -1, -1, 2, 4, 6, 8,
                                             -1, -1, -1, -1, 2, 4, 6, 8};

// Blocks larger than this are no format any codec offers; refusing them bounds the buffers.
constexpr size_t kMaxSamplesPerBlock = 8192;

struct ChannelState {
  int predictor = 0;
  int index = 0;
};

// One IMA step: the nibble for the sample and the state moved exactly as a decoder moves it.
uint8_t EncodeSample(ChannelState& st, int sample) {
  int step = kStepTable[st.index];
  int diff = sample - st.predictor;
  uint8_t nibble = 0;
  if (diff < 0) {
    nibble = 8;
    diff = -diff;
  }
  int delta = step >> 3;
  if (diff >= step) {
    nibble |= 4;
    diff -= step;
    delta += step;
  }
  step >>= 1;
  if (diff >= step) {
    nibble |= 2;
    diff -= step;
    delta += step;
  }
  step >>= 1;
  if (diff >= step) {
    nibble |= 1;
    delta += step;
  }
  st.predictor = std::clamp(st.predictor + ((nibble & 8) ? -delta : delta), -32768, 32767);
  st.index = std::clamp(st.index + kIndexTable[nibble], 0, 88);
  return nibble;
}

// IMA ADPCM in the Microsoft WAV block layout: per channel a 4-byte header (the block's first
// sample as int16, the step index, a zero byte), then the other samples as 4-bit codes, low
// nibble first, in runs of 8 samples (4 bytes) per channel in turn. The step index runs on
// from block to block. With the last block completed the file is up to one block longer
// than the input.
class ImaAdpcmEncoder : public BlockEncoder {
 public:
  size_t BufferBytes() const override { return blockBufferBytes() + out_.capacity(); }

 protected:
  EncoderStatus Start(const StoredAudioFormat& format) override {
    const AudioFormatRecord& f = format.record;
    if (f.formatTag != kFormatTagImaAdpcm || f.bitsPerSample != 4 ||
        (f.channels != 1 && f.channels != 2) || f.samplesPerSec != 8000)
      return EncoderStatus::kUnsupported;
    const size_t header = 4u * f.channels;
    if (f.blockAlign <= header || (f.blockAlign - header) % header != 0)
      return EncoderStatus::kUnsupported;
    const size_t spb = (f.blockAlign - header) / header * 8 + 1;
    if (spb > kMaxSamplesPerBlock || !SamplesPerBlockAgrees(format, spb))
      return EncoderStatus::kUnsupported;
    // Codecs round the byte rate of a block format; one either side is the same format.
    const uint64_t rate = uint64_t{f.samplesPerSec} * f.blockAlign / spb;
    if (f.avgBytesPerSec + 1 < rate || f.avgBytesPerSec > rate + 1)
      return EncoderStatus::kUnsupported;

    channels_ = f.channels;
    samplesPerBlock_ = spb;
    SetBlock(spb, channels_);
    out_.assign(f.blockAlign, 0);
    state_ = {};
    return EncoderStatus::kOk;
  }

  EncoderStatus EncodeBlock(const int16_t* in) override {
    const size_t ch = channels_;
    for (size_t c = 0; c < ch; ++c) {
      ChannelState& st = state_[c];
      st.predictor = in[c];
      const auto first = static_cast<uint16_t>(in[c]);
      out_[4 * c] = static_cast<uint8_t>(first & 0xFF);
      out_[4 * c + 1] = static_cast<uint8_t>(first >> 8);
      out_[4 * c + 2] = static_cast<uint8_t>(st.index);
      out_[4 * c + 3] = 0;
    }
    const size_t runs = (samplesPerBlock_ - 1) / 8;
    for (size_t r = 0; r < runs; ++r) {
      for (size_t c = 0; c < ch; ++c) {
        uint8_t* dst = &out_[4 * ch + (r * ch + c) * 4];
        for (size_t k = 0; k < 8; k += 2) {
          const size_t frame = 1 + r * 8 + k;
          const uint8_t lo = EncodeSample(state_[c], in[frame * ch + c]);
          const uint8_t hi = EncodeSample(state_[c], in[(frame + 1) * ch + c]);
          dst[k / 2] = static_cast<uint8_t>(lo | (hi << 4));
        }
      }
    }
    return Emit(out_.data(), out_.size());
  }

 private:
  std::vector<uint8_t> out_;
  std::array<ChannelState, 2> state_{};
  size_t channels_ = 1;
  size_t samplesPerBlock_ = 0;
};

}  // namespace

std::unique_ptr<AudioEncoder> MakeImaAdpcmEncoder() {
  return std::make_unique<ImaAdpcmEncoder>();
}

}  // namespace sn
