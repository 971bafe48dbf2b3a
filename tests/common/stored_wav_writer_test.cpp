#include "common/audio/stored_wav_writer.h"

#include <gtest/gtest.h>

#include "support/audio_formats.h"
#include "support/temp_dir.h"

namespace sn {
namespace {

std::string Le32(uint32_t v) {
  std::string s;
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  return s;
}
std::string Le16(uint16_t v) {
  return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}

// An MP3 record with its 12 format bytes: the format chunk is 30 bytes, the data size sits
// at 54 and the audio starts at 58.
TEST(StoredWavWriter, LayoutWithExtraBytes) {
  test::TempDir dir;
  const std::string extra = Le16(1) + Le32(2) + Le16(144) + Le16(1) + Le16(1393);
  const StoredAudioFormat mp3 = test::Format(0x55, 1, 8000, 2000, 1, 0, extra);
  StoredWavWriter w;
  ASSERT_TRUE(w.Create(dir / "a.wav", mp3, 16000));
  const std::string audio = "\xFF\xE3\x18\xC4xyz";
  ASSERT_TRUE(w.Write(reinterpret_cast<const uint8_t*>(audio.data()), audio.size()));
  const std::string trailer(200, 'T');
  ASSERT_TRUE(w.Finish(trailer));

  const std::string expected = "RIFF" + Le32(30 + 7 + 20) + "WAVE" + "fmt " + Le32(30) +
                               Le16(0x55) + Le16(1) + Le32(8000) + Le32(2000) + Le16(1) + Le16(0) +
                               Le16(12) + extra + "data" + Le32(7) + audio + trailer;
  const std::string file = test::ReadWholeFile(dir / "a.wav");
  EXPECT_EQ(file, expected);
  EXPECT_EQ(file.substr(50, 4), "data");
  EXPECT_EQ(file.substr(54, 4), Le32(7));
  EXPECT_EQ(w.dataBytes(), 7u);
}

TEST(StoredWavWriter, LayoutWithoutExtraBytesAndPlaceholderSizes) {
  test::TempDir dir;
  const StoredAudioFormat alaw = test::Format(6, 1, 8000, 8000, 1, 8, "");
  EXPECT_EQ(StoredWavWriter::Header(alaw, 1000),
            "RIFF" + Le32(1038) + "WAVE" + "fmt " + Le32(18) + Le16(6) + Le16(1) + Le32(8000) +
                Le32(8000) + Le16(1) + Le16(8) + Le16(0) + "data" + Le32(1000));
  StoredWavWriter w;
  ASSERT_TRUE(w.Create(dir / "b.wav", alaw, 64000));
  // Until finished, the header carries the placeholder.
  EXPECT_EQ(test::ReadWholeFile(dir / "b.wav").substr(42, 4), Le32(64000));
  std::vector<uint8_t> audio(100000, 0xD5);  // more than the write buffer
  ASSERT_TRUE(w.Write(audio.data(), audio.size()));
  ASSERT_TRUE(w.Finish(""));
  const std::string file = test::ReadWholeFile(dir / "b.wav");
  ASSERT_EQ(file.size(), 46u + 100000u);
  EXPECT_EQ(file.substr(4, 4), Le32(18 + 100000 + 20));
  EXPECT_EQ(file.substr(42, 4), Le32(100000));
}

TEST(StoredWavWriter, NeverReplacesAFile) {
  test::TempDir dir;
  test::WriteWholeFile(dir / "c.wav", "keep");
  StoredWavWriter w;
  EXPECT_FALSE(w.Create(dir / "c.wav", test::Format(6, 1, 8000, 8000, 1, 8, ""), 0));
  EXPECT_EQ(w.error(), EEXIST);
  EXPECT_EQ(test::ReadWholeFile(dir / "c.wav"), "keep");
}

}  // namespace
}  // namespace sn
