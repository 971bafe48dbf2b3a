#include "common/audio/audio_encoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "common/audio/stored_wav_writer.h"
#include "support/audio_formats.h"
#include "support/audio_oracle.h"
#include "support/temp_dir.h"

namespace sn {
namespace {

using test::NamedFormat;

// Keeps every byte and the size after each write, to see when output appears.
class CollectingSink : public ByteSink {
 public:
  bool Write(const uint8_t* data, size_t size) override {
    if (failAfter >= 0 && writes++ >= failAfter) return false;
    bytes.append(reinterpret_cast<const char*>(data), size);
    return true;
  }
  std::string bytes;
  int failAfter = -1;
  int writes = 0;
};

std::vector<int16_t> Tones(size_t frames, int channels) {
  std::vector<int16_t> s(frames * channels);
  for (size_t i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      s[i * channels + c] = static_cast<int16_t>(
          9000 * std::sin(2 * std::numbers::pi * (440 + 260 * c) * i / 8000.0) +
          4000 * std::sin(2 * std::numbers::pi * 1230 * i / 8000.0));
  return s;
}

std::string EncodeAll(const StoredAudioFormat& f, const std::vector<int16_t>& s, size_t chunk) {
  auto e = MakeAudioEncoder(f);
  CollectingSink sink;
  EXPECT_EQ(e->Open(f, sink), EncoderStatus::kOk);
  const size_t frames = s.size() / f.record.channels;
  for (size_t at = 0; at < frames; at += chunk) {
    const size_t n = std::min(chunk, frames - at);
    EXPECT_EQ(e->Encode(s.data() + at * f.record.channels, n), EncoderStatus::kOk);
  }
  EXPECT_EQ(e->Flush(), EncoderStatus::kOk);
  return sink.bytes;
}

class EveryFormat : public ::testing::TestWithParam<NamedFormat> {};

// The bytes do not depend on how the input was cut: leftovers are carried, not padded.
TEST_P(EveryFormat, OutputDoesNotDependOnChunking) {
  const StoredAudioFormat& f = GetParam().format;
  const auto s = Tones(8000 + 77, f.record.channels);
  const std::string whole = EncodeAll(f, s, s.size());
  EXPECT_FALSE(whole.empty());
  EXPECT_EQ(EncodeAll(f, s, 1), whole);
  EXPECT_EQ(EncodeAll(f, s, 333), whole);
}

// Output leaves the encoder while it is fed, not at the end: what it holds back is bounded
// by one codec unit (one MP3 frame plus LAME's look-ahead and bit reservoir).
TEST_P(EveryFormat, StreamsWhileFed) {
  const StoredAudioFormat& f = GetParam().format;
  auto e = MakeAudioEncoder(f);
  CollectingSink sink;
  ASSERT_EQ(e->Open(f, sink), EncoderStatus::kOk);
  const auto s = Tones(4000, f.record.channels);
  const size_t buffers = e->BufferBytes();
  for (int second = 1; second <= 20; ++second) {
    for (int half = 0; half < 2; ++half) ASSERT_EQ(e->Encode(s.data(), 4000), EncoderStatus::kOk);
    const double expected = static_cast<double>(f.record.avgBytesPerSec) * second;
    EXPECT_GE(sink.bytes.size(), expected - f.record.avgBytesPerSec * 0.5) << second;
    EXPECT_LE(sink.bytes.size(), expected + f.record.blockAlign) << second;
    EXPECT_EQ(e->BufferBytes(), buffers);
  }
  ASSERT_EQ(e->Flush(), EncoderStatus::kOk);
  EXPECT_EQ(e->Encode(s.data(), 1), EncoderStatus::kNotOpen);
}

TEST_P(EveryFormat, SinkFailureIsReturnedAndStops) {
  const StoredAudioFormat& f = GetParam().format;
  auto e = MakeAudioEncoder(f);
  CollectingSink sink;
  sink.failAfter = 0;
  ASSERT_EQ(e->Open(f, sink), EncoderStatus::kOk);
  const auto s = Tones(16000, f.record.channels);
  EncoderStatus st = e->Encode(s.data(), 16000);
  if (st == EncoderStatus::kOk) st = e->Flush();
  EXPECT_EQ(st, EncoderStatus::kSinkError);
  EXPECT_EQ(e->Encode(s.data(), 16000), EncoderStatus::kNotOpen);
}

INSTANTIATE_TEST_SUITE_P(Formats, EveryFormat, ::testing::ValuesIn(test::StorageFormats()),
                         [](const auto& info) { return std::string(info.param.name); });

// Block codecs write whole blocks only; a last partial block is completed with silence.
TEST(BlockCodecs, SizesAreWholeBlocks) {
  const auto ima = test::StorageFormats()[4].format;
  const auto gsm = test::StorageFormats()[6].format;
  EXPECT_EQ(EncodeAll(ima, Tones(505, 1), 505).size(), 256u);
  EXPECT_EQ(EncodeAll(ima, Tones(506, 1), 506).size(), 512u);
  EXPECT_EQ(EncodeAll(gsm, Tones(320, 1), 320).size(), 65u);
  EXPECT_EQ(EncodeAll(gsm, Tones(321, 1), 321).size(), 130u);
  EXPECT_EQ(EncodeAll(gsm, Tones(0, 1), 1).size(), 0u);
}

// The IMA block header per channel: the block's first sample, the step index, a zero byte.
TEST(BlockCodecs, ImaBlockHeader) {
  const auto ima = test::StorageFormats()[5].format;  // stereo
  std::vector<int16_t> s(2 * 1010, 0);
  s[0] = 1234;
  s[1] = -1234;
  const std::string out = EncodeAll(ima, s, 1010);
  ASSERT_EQ(out.size(), 1024u);
  EXPECT_EQ(out.substr(0, 8), test::Le16(1234) + std::string("\0\0", 2) +
                                  test::Le16(static_cast<uint16_t>(-1234)) +
                                  std::string("\0\0", 2));
  EXPECT_EQ(out[512 + 3], 0);
  EXPECT_EQ(out.substr(512, 2), test::Le16(0));
}

TEST(Factory, RefusesWhatItCannotWrite) {
  EXPECT_EQ(MakeAudioEncoder(test::Format(2, 1, 8000, 4096, 256, 4, std::string(32, '\0'))),
            nullptr);  // Microsoft ADPCM
  const std::vector<StoredAudioFormat> refused = {
      test::Format(0x31, 2, 8000, 3250, 130, 0, test::Le16(320)),    // GSM stereo
      test::Format(0x31, 1, 11025, 2239, 65, 0, test::Le16(320)),    // GSM at another rate
      test::Format(0x11, 1, 8000, 4055, 256, 4, test::Le16(500)),    // IMA, wrong samples per block
      test::Format(0x11, 1, 8000, 4055, 250, 4, test::Le16(505)),    // IMA, broken block size
      test::Format(0x55, 1, 8000, 4001, 1, 0, test::Mp3Extra(144)),  // MP3, no such bit rate
      test::Format(0x55, 1, 8000, 9000, 1, 0, test::Mp3Extra(144)),  // MP3 72 kbit/s at 8 kHz
      test::Format(1, 1, 8000, 8000, 1, 12, ""),                     // 12-bit PCM
      test::Format(6, 1, 16000, 16000, 1, 8, ""),                    // A-law at 16 kHz
  };
  for (const auto& f : refused) {
    EXPECT_FALSE(CanEncode(f)) << f.record.formatTag << " " << f.record.avgBytesPerSec;
  }
  for (const auto& nf : test::StorageFormats()) EXPECT_TRUE(CanEncode(nf.format)) << nf.name;
}

}  // namespace
}  // namespace sn
