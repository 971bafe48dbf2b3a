#include <gtest/gtest.h>

#include <algorithm>

#include "support/temp_dir.h"
#include "tools/alaw.h"
#include "tools/stream_generator.h"
#include "tools/stream_output.h"

namespace sn::tools {
namespace {

std::unique_ptr<StreamGenerator> Generator(Family family, const std::string& text,
                                           const std::string& dir = "",
                                           GeneratorOptions options = {}) {
  std::string error;
  auto script = ParseCallScript(text, dir, &error);
  EXPECT_TRUE(script) << error;
  if (!script) return nullptr;
  auto generator = MakeStreamGenerator(family, *script, options, &error);
  EXPECT_TRUE(generator) << error;
  return generator;
}

std::string ReadAll(StreamGenerator& g) {
  std::string bytes(g.totalBytes() + 100, '\0');
  size_t got = 0;
  while (size_t n = g.Read(reinterpret_cast<uint8_t*>(bytes.data()) + got,
                           std::min<size_t>(77, bytes.size() - got)))
    got += n;
  bytes.resize(got);
  return bytes;
}

std::string Le(uint32_t v, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += static_cast<char>(v >> (8 * i));
  return s;
}

// 16-bit stereo PCM: the two directions of every sample.
void WritePcmWav(const std::string& path, const std::vector<std::pair<int16_t, int16_t>>& samples) {
  std::string data;
  for (auto [a, b] : samples)
    data += Le(static_cast<uint16_t>(a), 2) + Le(static_cast<uint16_t>(b), 2);
  test::WriteWholeFile(path, "RIFF" + Le(36 + data.size(), 4) + "WAVEfmt " + Le(16, 4) + Le(1, 2) +
                                 Le(2, 2) + Le(8000, 4) + Le(32000, 4) + Le(4, 2) + Le(16, 2) +
                                 "data" + Le(data.size(), 4) + data);
}

TEST(VbStreamGenerator, FramesOf32MsWithTheActiveLinesSamples) {
  test::TempDir dir;
  // Line 2: 600 samples from period 0 (frames 0..2 active); line 4: from period 240 for 200
  // (frame 1 only: the call covers its first period, 256, and ends before frame 2's).
  std::vector<std::pair<int16_t, int16_t>> pcm;
  for (int i = 0; i < 600; ++i) pcm.push_back({static_cast<int16_t>(256 * (i % 100) - 12800), 0});
  pcm[5] = {32767, 32767};  // mixed 0x7FFF: code 0xFF
  pcm[6] = {32256, 32256};  // code 0xFE, the marker: sent as 0xFD
  WritePcmWav(dir / "p.wav", pcm);
  auto g = Generator(
      Family::kVB, "line=2 start=0 wav=p.wav\nline=4 start=0.03 length=0.025 tone=500", dir.path());
  ASSERT_TRUE(g);
  EXPECT_EQ(g->bytesPerSecond(), 32062u);
  const uint64_t frames = (600 + 16000 + 255) / 256;  // two seconds after the last call
  EXPECT_EQ(g->totalBytes(), 258u + 514 + 258 + (frames - 3) * 2);
  const std::string s = ReadAll(*g);
  ASSERT_EQ(s.size(), g->totalBytes());
  EXPECT_EQ(s.substr(0, 2), "\xFE\x02");
  EXPECT_EQ(s.substr(258, 2), "\xFE\x0A");
  EXPECT_EQ(s.substr(772, 2), "\xFE\x02");
  EXPECT_EQ(s.substr(1030, 4), std::string("\xFE\x00\xFE\x00", 4));
  EXPECT_EQ(std::count(s.begin(), s.end(), '\xFE'), static_cast<long>(frames)) << "markers only";
  // Frame 0: line 2's samples as 8-bit unsigned, the directions mixed.
  const std::vector<uint8_t> line2 = g->LineBytes(2, 0, 600);
  EXPECT_EQ(line2[0], (256 * 0 - 12800) / 2 / 256 + 128);
  EXPECT_EQ(line2[5], 0xFF);
  EXPECT_EQ(line2[6], 0xFD);
  for (int j = 0; j < 256; ++j) ASSERT_EQ(static_cast<uint8_t>(s[2 + j]), line2[j]);
  // Frame 1: line 4 first, then line 2, per cycle; line 4's call ends at period 440.
  const std::vector<uint8_t> line4 = g->LineBytes(4, 256, 256);
  EXPECT_NE(line4[183], 0x80);
  EXPECT_EQ(line4[184], 0x80) << "silence after its call in an active frame";
  for (int j = 0; j < 256; ++j) {
    ASSERT_EQ(static_cast<uint8_t>(s[260 + 2 * j]), line4[j]);
    ASSERT_EQ(static_cast<uint8_t>(s[261 + 2 * j]), line2[256 + j]);
  }
  EXPECT_EQ(g->LineBytes(2, 600, 1), std::vector<uint8_t>{0x80});
  // Time goes by frames, whatever their length.
  EXPECT_EQ(g->TimeOfByte(0), std::chrono::microseconds(0));
  EXPECT_EQ(g->TimeOfByte(257), std::chrono::microseconds(0));
  EXPECT_EQ(g->TimeOfByte(258), std::chrono::microseconds(32000));
  EXPECT_EQ(g->TimeOfByte(1032), std::chrono::microseconds(4 * 32000));
  EXPECT_EQ(g->TimeOfByte(g->totalBytes()), std::chrono::microseconds(frames * 32000));
  EXPECT_EQ(g->BytesBefore(std::chrono::microseconds(32000)), 258u);
  EXPECT_EQ(g->BytesBefore(std::chrono::microseconds(32001)), 772u);
  g->Rewind();
  EXPECT_EQ(ReadAll(*g), s);
}

TEST(VbStreamGenerator, PacedOutputSendsAFramePer32Ms) {
  test::TempDir dir;
  auto g = Generator(Family::kVB, "line=1 start=0 length=0.5 tone=300");
  ASSERT_TRUE(g);
  const std::string expected = ReadAll(*g);
  g->Rewind();
  FakeClock clock;
  std::string error;
  ASSERT_TRUE(WriteStream(*g, dir / "out", {.paced = true}, clock, {}, &error)) << error;
  EXPECT_EQ(test::ReadWholeFile(dir / "out"), expected);
  // 2.5 s of stream: 79 frames, the last due at 78 x 32 ms.
  EXPECT_EQ(clock.Monotonic().time_since_epoch(), std::chrono::milliseconds(78 * 32));
}

TEST(VcStreamGenerator, FourRowFramesPerPeriod) {
  auto g =
      Generator(Family::kVC,
                "line=4 start=0.001 length=0.002 tone=1000\nline=5 start=0 length=0.001 tone=2000");
  ASSERT_TRUE(g);
  EXPECT_EQ(g->bytesPerSecond(), 192000u);
  EXPECT_EQ(g->totalBytes(), (24u + 16000u) * 24u);
  const std::string s = ReadAll(*g);
  ASSERT_EQ(s.size(), g->totalBytes());
  const std::vector<uint8_t> line4 = g->LineBytes(4, 0, 24), line5 = g->LineBytes(5, 0, 8);
  for (size_t t = 0; t < 24; ++t) {
    for (int r = 0; r < 4; ++r) {
      const std::string row = s.substr(24 * t + 6 * r, 6);
      ASSERT_EQ(row.substr(0, 2), (std::string{'\xFF', static_cast<char>(r)}));
      for (int c = 0; c < 2; ++c) {
        const int line = 2 * r + 1 + c;
        std::string pair = "\xD5\xD5";
        if (line == 4 && t >= 8) pair = {char(line4[2 * t]), char(line4[2 * t + 1])};
        if (line == 5 && t < 8) pair = {char(line5[2 * t]), char(line5[2 * t + 1])};
        ASSERT_EQ(row.substr(2 + 2 * c, 2), pair) << t << " " << line;
      }
    }
  }
  EXPECT_EQ(line4[0], 0xD5) << "idle before its call";
  EXPECT_EQ(line4[16], AlawWireCode(0)) << "the tone starts at 0";
  EXPECT_NE(line4[18], 0xD5);
  EXPECT_EQ(std::count(s.begin(), s.end(), '\xFF'), 4 * static_cast<long>(s.size() / 24));
}

// DTMF on a VB line as the manager's tone analysis takes it: 250 ms of quiet (the recorder
// starts a call a frame late, the analysis skips 500 samples), then each key 800 samples whose
// peaks rise above 235, and 800 quiet ones.
TEST(VbStreamGenerator, DtmfKeysFollowAQuietLeadInAndPeakAboveTheLoudLevel) {
  auto g = Generator(Family::kVB, "line=1 start=0 length=1 dtmf=20");
  ASSERT_TRUE(g);
  const std::vector<uint8_t> bytes = g->LineBytes(1, 0, 2000 + 2 * 1600);
  auto maxOf = [&](size_t from, size_t to) {
    return *std::max_element(bytes.begin() + from, bytes.begin() + to);
  };
  auto minOf = [&](size_t from, size_t to) {
    return *std::min_element(bytes.begin() + from, bytes.begin() + to);
  };
  EXPECT_EQ(maxOf(0, 2000), 0x80);
  EXPECT_EQ(minOf(0, 2000), 0x80);
  for (size_t key = 0; key < 2; ++key) {
    const size_t on = 2000 + 1600 * key;
    EXPECT_GT(maxOf(on, on + 800), 235) << key;
    // Loud samples come at least every 120 samples, so the key is one burst.
    size_t last = on;
    for (size_t i = on; i < on + 800; ++i)
      if (bytes[i] > 235) {
        EXPECT_LE(i - last, 120u) << key << " at " << i;
        last = i;
      }
    EXPECT_GE(last - on, 600u) << key;
    EXPECT_EQ(maxOf(on + 800, on + 1600), 0x80) << key;
  }
}

}  // namespace
}  // namespace sn::tools
