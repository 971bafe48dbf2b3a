// Every storage format the system offers can be written: each entry of the format table
// encodes a second of audio into a stored file that independent decoders read back.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "common/audio/audio_encoder.h"
#include "common/audio/audio_format_table.h"
#include "common/audio/codec_enumeration.h"
#include "common/audio/stored_wav_writer.h"
#include "support/audio_oracle.h"
#include "support/temp_dir.h"

namespace sn {
namespace {

std::string EntryName(const AudioFormatEntry& e) {
  const auto& r = e.format.record;
  return e.tagName + " " + std::to_string(r.channels) + "ch " + std::to_string(r.avgBytesPerSec);
}

std::vector<int16_t> OneSecond(int channels) {
  std::vector<int16_t> s(8000 * channels);
  for (size_t i = 0; i < 8000; ++i)
    for (int c = 0; c < channels; ++c)
      s[i * channels + c] = static_cast<int16_t>(
          12000 * std::sin(2 * std::numbers::pi * (500 + 300 * c) * i / 8000.0));
  return s;
}

TEST(FormatTableEncoding, EveryEntryIsWrittenAndDecodes) {
  if (!test::HaveAudioOracles()) GTEST_SKIP() << "no libsndfile/libmpg123";
  test::TempDir dir;
  int n = 0;
  for (const AudioFormatEntry& e : StorageAudioFormats()) {
    SCOPED_TRACE(EntryName(e));
    const StoredAudioFormat& f = e.format;
    const int channels = f.record.channels;
    ASSERT_TRUE(CanEncode(f));
    auto encoder = MakeAudioEncoder(f);
    ASSERT_NE(encoder, nullptr);

    const std::string path = dir / (std::to_string(n++) + ".wav");
    StoredWavWriter writer;
    ASSERT_TRUE(writer.Create(path, f, 0));
    ASSERT_EQ(encoder->Open(f, writer), EncoderStatus::kOk);
    const auto audio = OneSecond(channels);
    ASSERT_EQ(encoder->Encode(audio.data(), 8000), EncoderStatus::kOk);
    ASSERT_EQ(encoder->Flush(), EncoderStatus::kOk);
    ASSERT_TRUE(writer.Finish(""));

    // The format chunk is the table's record and its format bytes, nothing else.
    const std::string file = test::ReadWholeFile(path);
    const size_t fmt = kAudioFormatRecordSize + f.extra.size();
    ASSERT_EQ(file.size(), 28 + fmt + writer.dataBytes());
    EXPECT_EQ(file.substr(20, fmt), AudioFormatRecordBytes(f.record) + f.extra);

    test::DecodedAudio decoded;
    if (f.record.formatTag == kFormatTagMpegLayer3)
      decoded = test::DecodeMpegWithMpg123(file.substr(28 + fmt));
    else
      decoded = test::DecodeWavWithSndfile(path);
    ASSERT_TRUE(decoded.ok) << decoded.error;
    EXPECT_EQ(decoded.channels, channels);
    EXPECT_EQ(decoded.sampleRate, 8000);
    // A second, give or take what block codecs and MP3 framing add (under 0.4 s).
    EXPECT_GE(decoded.frames(), 8000u);
    EXPECT_LE(decoded.frames(), 8000u + 3000u);
    // The byte rate the format declares is what the codec wrote, within one block or frame.
    EXPECT_NEAR(static_cast<double>(writer.dataBytes()), f.record.avgBytesPerSec,
                f.record.avgBytesPerSec * 0.5 + f.record.blockAlign);
  }
}

// Both codec lists offer only formats the system can write.
TEST(FormatTableEncoding, CodecListsOfferOnlyEncodableFormats) {
  for (CodecList list : {CodecList::kList1, CodecList::kList2}) {
    const auto entries = BuildCodecList(list);
    EXPECT_FALSE(entries.empty());
    for (const CodecListEntry& c : entries) {
      const AudioFormatEntry* e = MatchCodecFormat(list, c.format);
      ASSERT_NE(e, nullptr) << c.name;
      EXPECT_TRUE(CanEncode(e->format)) << c.name;
    }
    EXPECT_TRUE(CanEncode(NativeFormat(list)));
  }
}

}  // namespace
}  // namespace sn
