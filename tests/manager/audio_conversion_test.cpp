#include "manager/audio_conversion.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <cmath>
#include <numbers>

#if defined(__SANITIZE_ADDRESS__)
// From the sanitizer runtime's allocator interface.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include "support/audio_formats.h"
#include "support/audio_oracle.h"
#include "support/failing_encoder.h"
#include "support/temp_dir.h"

namespace sn::manager {
namespace {

using test::Le16;
using test::Le32;

// Spool recordings as the service writes them: VB 44-byte header, 8-bit PCM mono; VA and VC
// 46-byte header, A-law stereo.
std::string VbSpool(const std::string& audio) {
  const auto d = static_cast<uint32_t>(audio.size());
  return "RIFF" + Le32(d + 36) + "WAVE" + "fmt " + Le32(16) + Le16(1) + Le16(1) + Le32(8000) +
         Le32(8000) + Le16(1) + Le16(8) + "data" + Le32(d) + audio;
}
std::string VaSpool(const std::string& audio) {
  const auto d = static_cast<uint32_t>(audio.size());
  return "RIFF" + Le32(d + 38) + "WAVE" + "fmt " + Le32(18) + Le16(6) + Le16(2) + Le32(8000) +
         Le32(16000) + Le16(2) + Le16(8) + Le16(0) + "data" + Le32(d) + audio;
}

// A-law codes of a sample, computed here from the segment rule so the test does not lean on
// the code under test for its input.
uint8_t AlawOf(int s) {
  int m = s < 0 ? (~s) >> 4 : s >> 4;
  if (m > 15) {
    int e = 1;
    while (m > 31) {
      m >>= 1;
      ++e;
    }
    m = m - 16 + (e << 4);
  }
  if (s >= 0) m |= 0x80;
  return static_cast<uint8_t>(m ^ 0x55);
}

double Tone(size_t i, double f1, double f2) {
  return 0.55 * std::sin(2 * std::numbers::pi * f1 * i / 8000.0) +
         0.25 * std::sin(2 * std::numbers::pi * f2 * i / 8000.0);
}

// Two tones, well inside the line's range: 8-bit PCM for VB.
std::string VbAudio(size_t samples) {
  std::string a(samples, '\0');
  for (size_t i = 0; i < samples; ++i)
    a[i] = static_cast<char>(128 + std::lround(127 * Tone(i, 440, 1230)));
  return a;
}
// Different tones on the two sides of a VA line: A-law pairs.
std::string VaAudio(size_t frames) {
  std::string a(2 * frames, '\0');
  for (size_t i = 0; i < frames; ++i) {
    a[2 * i] = static_cast<char>(AlawOf(static_cast<int>(24000 * Tone(i, 440, 1230))));
    a[2 * i + 1] = static_cast<char>(AlawOf(static_cast<int>(20000 * Tone(i, 700, 310))));
  }
  return a;
}

struct Fixture {
  test::TempDir dir;
  FakeClock clock;
  std::vector<std::string> log;
  ConversionEnv env{clock, [this](const std::string& m) { log.push_back(m); }, {}};

  ConversionRequest Request(Family family, const StoredAudioFormat& target,
                            const std::string& spoolBytes) {
    const std::string name = family == Family::kVB ? "007.03.2026 09 05 02 ZOVRAK_VB100001 - 2.wav"
                                                   : "007.03.2026 09 05 02 ZOVRAK_VA100001 - 7.wav";
    test::WriteWholeFile(dir / name, spoolBytes);
    ConversionRequest r;
    r.spoolPath = dir / name;
    r.family = family;
    r.target = target;
    r.destFolder = dir.path();
    r.storeName = "Line2090502.wav";
    return r;
  }
};

// The reference: the spool as libsndfile reads it, in the target's channel layout.
std::vector<int16_t> Reference(const std::string& spoolPath, int targetChannels) {
  const test::DecodedAudio src = test::DecodeWavWithSndfile(spoolPath);
  EXPECT_TRUE(src.ok) << src.error;
  if (src.channels == targetChannels) return src.samples;
  std::vector<int16_t> out(src.frames() * targetChannels);
  for (size_t i = 0; i < src.frames(); ++i) {
    if (targetChannels == 1) {
      out[i] = static_cast<int16_t>((src.samples[2 * i] + src.samples[2 * i + 1]) >> 1);
    } else {
      out[2 * i] = out[2 * i + 1] = src.samples[i];
    }
  }
  return out;
}

struct CodecCase {
  const char* name;
  StoredAudioFormat format;
  size_t framesPerBlock;  // 1: sample codecs; whole blocks are padded
  bool mpeg;
  // Least signal-to-noise ratio (dB) of the decoded file against the source, per source.
  double minSnrVb, minSnrVa;
};

// Thresholds, each a margin below what the codec gives on these two-tone signals:
// - 8-bit PCM and 16-bit PCM from VB lose nothing (the source is 8-bit); from VA, 8-bit PCM
//   keeps about 8 bits of the A-law levels (~40 dB on a loud tone), 16-bit loses nothing.
// - A-law and mu-law requantise on a 13/14-bit companded scale: ~38 dB for loud tones, and
//   A-law of VA mixed down recodes averaged A-law levels.
// - IMA ADPCM, 4 bits per sample, tracks tones at roughly 25-30 dB.
// - GSM 06.10 is a speech coder (RPE-LTP) that matches the waveform only roughly: ~14-18 dB
//   here; 8 dB is well above what misordered WAV49 frames or a wrong bit packing give (<1 dB).
// - MP3 at 16/32 kbit/s keeps steady tones well: ~25 dB after the delay is found; 15 dB.
std::vector<CodecCase> Cases() {
  const auto f = test::StorageFormats();
  return {
      {"Pcm8Mono", f[0].format, 1, false, 200, 35},
      {"Pcm16Mono", f[1].format, 1, false, 200, 200},
      {"AlawMono", f[2].format, 1, false, 30, 30},
      {"MulawMono", f[3].format, 1, false, 30, 30},
      {"ImaMono", f[4].format, 505, false, 20, 20},
      {"ImaStereo", f[5].format, 505, false, 20, 20},
      {"Gsm610", f[6].format, 320, false, 8, 8},
      {"Mp3Mono16k", f[7].format, 1, true, 15, 15},
      {"Mp3Stereo32k", f[8].format, 1, true, 15, 15},
  };
}

void PrintTo(const CodecCase& c, std::ostream* os) {
  *os << c.name;
}

class Convert : public ::testing::TestWithParam<std::tuple<CodecCase, Family>> {};

TEST_P(Convert, DecodesToTheSourceAudio) {
  if (!test::HaveAudioOracles()) GTEST_SKIP() << "no libsndfile/libmpg123";
  const auto& [c, family] = GetParam();
  Fixture fx;
  // 5.3 s: full blocks of 32000 source bytes and a rest (10400 bytes VB, 20800 bytes VA).
  const bool vb = family == Family::kVB;
  const size_t frames = 42400;
  const std::string spool = vb ? VbSpool(VbAudio(frames)) : VaSpool(VaAudio(frames));
  ConversionRequest r = fx.Request(family, c.format, spool);
  r.trailer = std::string(200, 'Z');
  const ConversionOutcome out = ConvertRecording(r, fx.env);
  ASSERT_EQ(out.result, ConversionResult::kOk) << ToString(out.result);
  EXPECT_TRUE(fx.log.empty());
  ASSERT_TRUE(IsTemporaryStoreName(out.tempPath.substr(out.tempPath.rfind('/') + 1)));

  // The header as the store defines it, f = 18 + extra size.
  const std::string file = test::ReadWholeFile(out.tempPath);
  const size_t f = 18 + c.format.extra.size();
  ASSERT_EQ(file.size(), 28 + f + out.dataBytes + 200);
  EXPECT_EQ(out.fileBytes, file.size());
  EXPECT_EQ(file.substr(0, 4), "RIFF");
  EXPECT_EQ(file.substr(4, 4), Le32(static_cast<uint32_t>(f + out.dataBytes + 20)));
  EXPECT_EQ(file.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(file.substr(16, 4), Le32(static_cast<uint32_t>(f)));
  EXPECT_EQ(file.substr(20, 18), Le16(c.format.record.formatTag) + Le16(c.format.record.channels) +
                                     Le32(8000) + Le32(c.format.record.avgBytesPerSec) +
                                     Le16(c.format.record.blockAlign) +
                                     Le16(c.format.record.bitsPerSample) +
                                     Le16(static_cast<uint16_t>(c.format.extra.size())));
  EXPECT_EQ(file.substr(38, c.format.extra.size()), c.format.extra);
  EXPECT_EQ(file.substr(20 + f, 4), "data");
  EXPECT_EQ(file.substr(24 + f, 4), Le32(out.dataBytes));
  EXPECT_EQ(file.substr(file.size() - 200), std::string(200, 'Z'));

  // Decoded by a decoder of its own, the file has the recording's length and sound.
  test::DecodedAudio dec;
  if (c.mpeg) {
    dec = test::DecodeMpegWithMpg123(file.substr(28 + f, out.dataBytes));
  } else {
    const std::string plain = fx.dir / "plain.wav";  // without the trailer
    test::WriteWholeFile(plain, file.substr(0, file.size() - 200));
    dec = test::DecodeWavWithSndfile(plain);
  }
  ASSERT_TRUE(dec.ok) << dec.error;
  EXPECT_EQ(dec.channels, c.format.record.channels);
  EXPECT_EQ(dec.sampleRate, 8000);
  const std::vector<int16_t> ref = Reference(r.spoolPath, c.format.record.channels);
  ASSERT_EQ(ref.size() / c.format.record.channels, frames);
  if (c.mpeg) {
    // LAME's encoder delay and padding of the last frame, and the decoder's delay.
    EXPECT_GE(dec.frames(), frames);
    EXPECT_LE(dec.frames(), frames + 3000);
  } else {
    const size_t blocks = (frames + c.framesPerBlock - 1) / c.framesPerBlock;
    EXPECT_EQ(out.dataBytes, blocks * c.format.record.blockAlign);
    // libsndfile counts one GSM block more than a WAV holds (sox reads the same file to the
    // exact length); the frames beyond the data are not compared.
    const size_t oracleExtra = c.format.record.formatTag == kFormatTagGsm610 ? 320 : 0;
    EXPECT_EQ(dec.frames(), blocks * c.framesPerBlock + oracleExtra);
  }
  size_t lag = 0;
  const double snr = test::SnrDb(ref, dec.samples, c.format.record.channels, c.mpeg ? 2500 : 0,
                                 c.mpeg ? 1200 : 0, &lag);
  EXPECT_GE(snr, vb ? c.minSnrVb : c.minSnrVa) << "lag " << lag;
  RecordProperty("snr", std::to_string(snr));
}

INSTANTIATE_TEST_SUITE_P(Formats, Convert,
                         ::testing::Combine(::testing::ValuesIn(Cases()),
                                            ::testing::Values(Family::kVB, Family::kVA)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) == Family::kVB ? "FromVb" : "FromVa");
                         });

const StoredAudioFormat kGsm = test::StorageFormats()[6].format;
const StoredAudioFormat kAlaw = test::StorageFormats()[2].format;

// A VB recording of 5 s into GSM 06.10 (1625 bytes per second): one full block of 32000
// bytes (100 GSM blocks) and a rest of 8000 bytes (25 blocks) give 8125 bytes.
TEST(Conversion, FiveSecondsOfVbIntoGsm) {
  Fixture fx;
  const ConversionOutcome out =
      ConvertRecording(fx.Request(Family::kVB, kGsm, VbSpool(VbAudio(40000))), fx.env);
  ASSERT_EQ(out.result, ConversionResult::kOk);
  EXPECT_EQ(out.dataBytes, 6500u + 1625u);
}

// The rest after the last full block: more than 100 bytes is converted, 100 or fewer dropped.
TEST(Conversion, RestRules) {
  struct Case {
    Family family;
    size_t audioBytes;
    uint32_t dataBytes;  // A-law mono: one byte per frame
  } cases[] = {
      {Family::kVB, 64000, 64000}, {Family::kVB, 64100, 64000}, {Family::kVB, 64101, 64101},
      {Family::kVA, 32000, 16000}, {Family::kVA, 32100, 16000}, {Family::kVA, 32102, 16051},
      {Family::kVB, 100, 0},       {Family::kVB, 0, 0},         {Family::kVA, 33, 0},
  };
  for (const Case& c : cases) {
    Fixture fx;
    const std::string audio = c.family == Family::kVB
                                  ? VbAudio(c.audioBytes)
                                  : VaAudio(c.audioBytes / 2 + 1).substr(0, c.audioBytes);
    const std::string spool = c.family == Family::kVB ? VbSpool(audio) : VaSpool(audio);
    const ConversionOutcome out = ConvertRecording(fx.Request(c.family, kAlaw, spool), fx.env);
    ASSERT_EQ(out.result, ConversionResult::kOk);
    EXPECT_EQ(out.dataBytes, c.dataBytes) << c.audioBytes;
  }
}

// The first stored frame is the first recorded pair: VA audio starts at byte 46.
TEST(Conversion, VaAudioStartsAfterItsHeader) {
  Fixture fx;
  std::string audio = VaAudio(16000);
  audio[0] = static_cast<char>(0xAA);  // loudest positive on the left
  audio[1] = static_cast<char>(0xAA);
  const ConversionOutcome out =
      ConvertRecording(fx.Request(Family::kVA, kAlaw, VaSpool(audio)), fx.env);
  ASSERT_EQ(out.result, ConversionResult::kOk);
  const std::string file = test::ReadWholeFile(out.tempPath);
  EXPECT_EQ(static_cast<uint8_t>(file[46]), 0xAA);
  EXPECT_EQ(file.size(), 46u + 16000u);
}

// Part files carry a 44-byte header whatever the family.
TEST(Conversion, HeaderLengthOfSpoolFiles) {
  EXPECT_EQ(SpoolHeaderLength(Family::kVB, "007.03.2026 09 05 02 ZOVRAK_VB100001 - 2.wav"), 44u);
  EXPECT_EQ(SpoolHeaderLength(Family::kVA, "007.03.2026 09 05 02 ZOVRAK_VA100001 - 7.wav"), 46u);
  EXPECT_EQ(SpoolHeaderLength(Family::kVC, "007.03.2026 09 05 02 ZOVRAK_VC100001 - 21.wav"), 46u);
  EXPECT_EQ(SpoolHeaderLength(Family::kVA, "107.03.2026 09 05 02 ZOVRAK_VA100001 - 7.wav"), 44u);
  EXPECT_TRUE(IsTemporaryStoreName(".Line2090502.wav.123-4.part"));
  EXPECT_FALSE(IsTemporaryStoreName("Line2090502.wav"));
  EXPECT_FALSE(IsTemporaryStoreName(".part"));
}

// A failure part-way leaves no file and names the failing stage in the log.
TEST(Conversion, EncoderFailureLeavesNothing) {
  struct Case {
    Family family;
    int failAt;  // Encode call: 0, 1 full blocks, 2 the rest, 3 the flush
    const char* line;
  } cases[] = {
      {Family::kVB, 0, "Ошибка конвертера vb-4 код 3"},
      {Family::kVB, 1, "Ошибка конвертера vb-4 код 3"},
      {Family::kVB, 2, "Ошибка конвертера vb-5 код 3"},
      {Family::kVB, 3, "Ошибка конвертера vb-5 код 3"},
      {Family::kVA, 1, "Ошибка конвертера va-8 код 3"},
      {Family::kVA, 2, "Ошибка конвертера va-10 код 3"},
  };
  for (const Case& c : cases) {
    Fixture fx;
    fx.env.makeEncoder = [&](const StoredAudioFormat& f) {
      return std::make_unique<test::FailingEncoder>(MakeAudioEncoder(f), c.failAt);
    };
    // Two full blocks and a rest.
    const size_t bytes = 2 * 32000 + 5000;
    const std::string spool =
        c.family == Family::kVB ? VbSpool(VbAudio(bytes)) : VaSpool(VaAudio(bytes / 2));
    ConversionRequest r = fx.Request(c.family, kGsm, spool);
    const auto before = test::ListFolder(fx.dir.path());
    const ConversionOutcome out = ConvertRecording(r, fx.env);
    EXPECT_EQ(out.result, ConversionResult::kEncoderFailed);
    EXPECT_TRUE(out.tempPath.empty());
    EXPECT_EQ(out.dataBytes, 0u);
    EXPECT_EQ(test::ListFolder(fx.dir.path()), before);  // the spool file, nothing else
    EXPECT_EQ(fx.log, std::vector<std::string>{c.line});
  }
}

TEST(Conversion, UnsupportedFormatWritesNothing) {
  Fixture fx;
  const StoredAudioFormat msAdpcm = test::Format(2, 1, 8000, 4096, 256, 4, std::string(32, '\0'));
  const StoredAudioFormat gsmStereo = test::Format(0x31, 2, 8000, 3250, 130, 0, Le16(320));
  for (Family family : {Family::kVB, Family::kVC}) {
    for (const StoredAudioFormat& f : {msAdpcm, gsmStereo}) {
      fx.log.clear();
      ConversionRequest r = fx.Request(
          family, f, family == Family::kVB ? VbSpool(VbAudio(8000)) : VaSpool(VaAudio(8000)));
      const auto before = test::ListFolder(fx.dir.path());
      const ConversionOutcome out = ConvertRecording(r, fx.env);
      EXPECT_EQ(out.result, ConversionResult::kUnsupported);
      EXPECT_EQ(test::ListFolder(fx.dir.path()), before);
      EXPECT_EQ(fx.log,
                std::vector<std::string>{family == Family::kVB ? "Ошибка конвертера vb-1 код 1"
                                                               : "Ошибка конвертера va-3 код 1"});
    }
  }
}

TEST(Conversion, MissingSpoolIsRetriedThenReported) {
  Fixture fx;
  ConversionRequest r = fx.Request(Family::kVB, kGsm, VbSpool(VbAudio(100)));
  r.spoolPath = fx.dir / "0gone.wav";
  const auto start = fx.clock.Monotonic();
  const ConversionOutcome out = ConvertRecording(r, fx.env);
  EXPECT_EQ(out.result, ConversionResult::kSpoolUnreadable);
  EXPECT_EQ(fx.clock.Monotonic() - start, std::chrono::milliseconds(199 * 10));
  EXPECT_EQ(fx.log.size(), 1u);
  EXPECT_EQ(test::ListFolder(fx.dir.path()).size(), 1u);
}

TEST(Conversion, UnwritableStoreIsReported) {
  Fixture fx;
  ConversionRequest r = fx.Request(Family::kVB, kGsm, VbSpool(VbAudio(8000)));
  r.destFolder = fx.dir / "no such folder";
  const ConversionOutcome out = ConvertRecording(r, fx.env);
  EXPECT_EQ(out.result, ConversionResult::kStoreUnwritable);
  EXPECT_EQ(fx.log.size(), 1u);
}

// Bytes the heap holds right now (the sanitizer's count under ASan, glibc's otherwise).
size_t LiveHeapBytes() {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 mi = mallinfo2();
  return mi.uordblks + mi.hblkhd;
#endif
}

// Wraps the real encoder and samples the live heap at every call, i.e. while the conversion
// holds all its buffers, the codec's state included.
class HeapProbe : public AudioEncoder {
 public:
  HeapProbe(std::unique_ptr<AudioEncoder> real, size_t* peak)
      : real_(std::move(real)), peak_(peak) {}
  EncoderStatus Open(const StoredAudioFormat& f, ByteSink& s) override {
    return Sample(real_->Open(f, s));
  }
  EncoderStatus Encode(const int16_t* p, size_t n) override { return Sample(real_->Encode(p, n)); }
  EncoderStatus Flush() override { return Sample(real_->Flush()); }
  size_t BufferBytes() const override { return real_->BufferBytes(); }

 private:
  EncoderStatus Sample(EncoderStatus s) {
    *peak_ = std::max(*peak_, LiveHeapBytes());
    return s;
  }
  std::unique_ptr<AudioEncoder> real_;
  size_t* peak_;
};

// Memory does not grow with the recording: 10 s and 10 min of audio peak at the same heap
// size (a whole 10-minute VA recording would be 9.6 MB), and report the same buffers.
TEST(Conversion, MemoryStaysFlat) {
  const auto f = test::StorageFormats();
  for (const StoredAudioFormat& target : {f[4].format, f[6].format, f[7].format}) {
    size_t peaks[2] = {0, 0}, buffers[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
      Fixture fx;
      const size_t frames = i == 0 ? 80000 : 4800000;
      ConversionRequest r = fx.Request(Family::kVA, target, VaSpool(VaAudio(frames)));
      size_t peak = 0;
      fx.env.makeEncoder = [&](const StoredAudioFormat& fmt) {
        return std::make_unique<HeapProbe>(MakeAudioEncoder(fmt), &peak);
      };
      const size_t base = LiveHeapBytes();
      const ConversionOutcome out = ConvertRecording(r, fx.env);
      ASSERT_EQ(out.result, ConversionResult::kOk);
      ASSERT_GT(peak, base + out.bufferBytes);  // the probe saw the conversion's buffers
      peaks[i] = peak - base;
      buffers[i] = out.bufferBytes;
    }
    EXPECT_EQ(buffers[0], buffers[1]) << target.record.formatTag;
    EXPECT_LE(peaks[1], peaks[0] + 16384) << target.record.formatTag << " " << peaks[0];
    EXPECT_LT(peaks[1], 2u << 20) << target.record.formatTag;
  }
}

}  // namespace
}  // namespace sn::manager
