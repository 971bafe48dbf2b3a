#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <thread>

#include "support/temp_dir.h"
#include "tools/alaw.h"
#include "tools/stream_generator.h"
#include "tools/stream_output.h"

namespace sn::tools {
namespace {

std::unique_ptr<StreamGenerator> Generator(const std::string& text, GeneratorOptions options = {},
                                           const std::string& dir = "") {
  std::string error;
  auto script = ParseCallScript(text, dir, &error);
  EXPECT_TRUE(script) << error;
  if (!script) return nullptr;
  auto generator = MakeStreamGenerator(Family::kVA, *script, options, &error);
  EXPECT_TRUE(generator) << error;
  return generator;
}

std::vector<uint8_t> ReadAll(StreamGenerator& g) {
  std::vector<uint8_t> bytes(g.totalBytes() + 100);
  size_t got = 0;
  // Odd piece sizes: frames are cut anywhere.
  while (size_t n = g.Read(bytes.data() + got, std::min<size_t>(77, bytes.size() - got))) got += n;
  bytes.resize(got);
  return bytes;
}

// A WAVE file of 8000 samples per second with the given format and sample bytes.
void WriteWav(const std::string& path, uint16_t tag, uint16_t channels, uint16_t bits,
              const std::string& data) {
  auto le = [](uint32_t v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>(v >> (8 * i));
    return s;
  };
  const uint16_t align = static_cast<uint16_t>(channels * bits / 8);
  std::string w = "RIFF" + le(36 + data.size(), 4) + "WAVEfmt " + le(16, 4) + le(tag, 2) +
                  le(channels, 2) + le(8000, 4) + le(8000 * align, 4) + le(align, 2) + le(bits, 2) +
                  "data" + le(data.size(), 4) + data;
  test::WriteWholeFile(path, w);
}

TEST(Alaw, KnownCodesAndEveryCodeSurvivesDecodeEncode) {
  EXPECT_EQ(LinearToAlaw(0), 0xD5);
  EXPECT_EQ(LinearToAlaw(-8), 0x55);
  EXPECT_EQ(LinearToAlaw(32767), 0xAA);
  EXPECT_EQ(LinearToAlaw(-32768), 0x2A);
  EXPECT_EQ(AlawToLinear(0xD5), 8);
  EXPECT_EQ(AlawToLinear(0x55), -8);
  EXPECT_EQ(AlawToLinear(0xAA), 32256);
  for (int code = 0; code < 256; ++code)
    EXPECT_EQ(LinearToAlaw(AlawToLinear(static_cast<uint8_t>(code))), code) << code;
}

TEST(VaStreamGenerator, FramesCarryMarkersIdlePairsAndTheTone) {
  auto g = Generator("line=2 start=0.001 length=0.002 tone=1000");  // frames 8..23
  ASSERT_TRUE(g);
  EXPECT_EQ(g->bytesPerSecond(), 512000u);
  EXPECT_EQ(g->totalBytes(), (24u + 16000u) * 64u);
  const std::vector<uint8_t> s = ReadAll(*g);
  ASSERT_EQ(s.size(), g->totalBytes());
  for (size_t frame = 0; frame < s.size() / 64; ++frame) {
    const uint8_t* f = &s[frame * 64];
    ASSERT_EQ(f[0], 0xFF);
    ASSERT_EQ(f[1], 0xFF);
    for (int line = 1; line <= 30; ++line) {
      const uint8_t a = f[4 + 2 * (line - 1)], b = f[5 + 2 * (line - 1)];
      ASSERT_NE(a, 0xFF);
      ASSERT_NE(b, 0xFF);
      if (line == 2 && frame >= 8 && frame < 24) {
        const double want = 16000 * std::sin(2 * std::numbers::pi * 1000 * (frame - 8) / 8000.0);
        EXPECT_NEAR(AlawToLinear(a), want, 1100) << frame;
        EXPECT_EQ(a, b);
      } else {
        EXPECT_EQ(a, 0x55) << frame << " " << line;
        EXPECT_EQ(b, 0xD5);
      }
    }
  }
  g->Rewind();
  EXPECT_EQ(ReadAll(*g), s);
}

TEST(VaStreamGenerator, WavAudioIsCarriedByteForByte) {
  test::TempDir dir;
  std::string alaw;
  for (int i = 0; i < 400; ++i) {
    alaw += static_cast<char>(i % 256);        // first direction: every code, 0xFF included
    alaw += static_cast<char>(255 - i % 256);  // second direction
  }
  WriteWav(dir / "a.wav", 6, 2, 8, alaw);
  std::string pcm;
  for (int i = 0; i < 100; ++i) {
    const int16_t v = static_cast<int16_t>(i * 300 - 15000);
    pcm += static_cast<char>(v & 0xFF);
    pcm += static_cast<char>(v >> 8);
  }
  WriteWav(dir / "p.wav", 1, 1, 16, pcm);
  auto g =
      Generator("line=1 start=0 wav=a.wav\nline=30 start=1 wav=p.wav length=0.5", {}, dir.path());
  ASSERT_TRUE(g);
  const std::vector<uint8_t> bytes = g->LineBytes(1, 0, 400);
  for (int i = 0; i < 400; ++i) {
    const uint8_t a = static_cast<uint8_t>(i % 256), b = static_cast<uint8_t>(255 - i % 256);
    EXPECT_EQ(bytes[2 * i], a == 0xFF ? 0xFE : a);
    EXPECT_EQ(bytes[2 * i + 1], b == 0xFF ? 0xFE : b);
  }
  EXPECT_EQ(g->LineBytes(1, 400, 1), (std::vector<uint8_t>{0x55, 0xD5}));
  const std::vector<uint8_t> p = g->LineBytes(30, 8000, 4000);
  for (int i = 0; i < 4000; ++i) {
    const int16_t v = i < 100 ? static_cast<int16_t>(i * 300 - 15000) : 0;
    EXPECT_EQ(p[2 * i], LinearToAlaw(v) == 0xFF ? 0xFE : LinearToAlaw(v));
  }
  EXPECT_EQ(g->totalBytes(), (12000u + 16000u) * 64u);
}

TEST(VaStreamGenerator, RejectsWhatCannotBeSent) {
  test::TempDir dir;
  test::WriteWholeFile(dir / "bad.wav", "RIFFxxxxWAVE");
  struct Case {
    const char* text;
    GeneratorOptions options;
    const char* error;
  };
  const Case cases[] = {
      {"line=31 start=0 length=1 tone=440", {}, "line 1: a VA recorder has lines 1 to 30"},
      {"line=1 start=0 length=2 tone=440\nline=1 start=1 length=1 dtmf=1",
       {},
       "line 2: overlaps an earlier call of line 1"},
      {"line=1 start=0 wav=bad.wav", {}, ""},
      {"line=1 start=0 length=1 tone=440",
       {0xFF, 0x00, 0},
       "the idle pair may not hold 0xFF, the VA frame marker"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    auto script = ParseCallScript(c.text, dir.path(), &error);
    ASSERT_TRUE(script) << error;
    EXPECT_FALSE(MakeStreamGenerator(Family::kVA, *script, c.options, &error));
    if (*c.error)
      EXPECT_EQ(error, c.error);
    else
      EXPECT_NE(error.find("has no data chunk"), std::string::npos) << error;
  }
}

TEST(StreamOutput, FileGetsTheWholeStreamAndPacingFollowsTheByteRate) {
  test::TempDir dir;
  auto g = Generator("line=5 start=0 length=1 tone=300");
  ASSERT_TRUE(g);
  const std::vector<uint8_t> expected = ReadAll(*g);
  g->Rewind();
  FakeClock clock;
  std::string error;
  ASSERT_TRUE(WriteStream(*g, dir / "out", {.paced = true}, clock, {}, &error)) << error;
  const std::string written = test::ReadWholeFile(dir / "out");
  EXPECT_EQ(written, std::string(expected.begin(), expected.end()));
  // Three seconds of stream: the last piece is due 20 ms before the end.
  EXPECT_EQ(clock.Monotonic().time_since_epoch(), std::chrono::milliseconds(2980));
}

TEST(StreamOutput, FifoIsPacedAndAVanishedReaderEndsALoopQuietly) {
  test::TempDir dir;
  const std::string fifo = dir / "ZOVRAK_VA100001";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto g = Generator("line=1 start=0 length=0.5 tone=300");
  ASSERT_TRUE(g);
  std::string got;
  std::thread reader([&] {
    std::ifstream in(fifo, std::ios::binary);
    char buf[4096];
    while (in.read(buf, sizeof buf) || in.gcount() > 0) got.append(buf, in.gcount());
  });
  FakeClock clock;
  std::string error;
  EXPECT_TRUE(WriteStream(*g, fifo, {}, clock, {}, &error)) << error;
  reader.join();
  EXPECT_EQ(got.size(), g->totalBytes());
  EXPECT_GT(clock.Monotonic().time_since_epoch(), std::chrono::milliseconds(2000));

  // A looping writer ends as finished once its reader closes the FIFO (the service stopped):
  // nothing to report.
  std::thread shortReader([&] {
    std::ifstream in(fifo, std::ios::binary);
    char buf[100000];
    in.read(buf, sizeof buf);
  });
  g->Rewind();
  error.clear();
  EXPECT_TRUE(WriteStream(*g, fifo, {.loop = true}, clock, {}, &error));
  EXPECT_EQ(error, "");
  shortReader.join();
}

}  // namespace
}  // namespace sn::tools
