// Recordings through the processor into the store in the configured storage format.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "common/audio/audio_format_table.h"
#include "common/audio/audio_g711.h"
#include "common/settings/settings_file.h"
#include "manager/encoding_store_converter.h"
#include "processor_fixture.h"
#include "support/audio_oracle.h"
#include "support/failing_encoder.h"

namespace sn::manager {
namespace {

std::string TableFormat(uint16_t tag, uint16_t channels, uint16_t bits) {
  const AudioFormatEntry* e = FindAudioFormat(tag, channels, bits, 8000);
  EXPECT_NE(e, nullptr);
  return e ? StoredAudioFormatBytes(e->format) : std::string();
}

double Tone(size_t i, double f) {
  return 0.6 * std::sin(2 * std::numbers::pi * f * i / 8000.0);
}

class ProcessorConversion : public ProcessorTest {
 protected:
  ProcessorConversion() { route.to = &encoding; }

  // Replaces the spool file's audio (after the family's header) with tones: VB 8-bit PCM,
  // VA and VC A-law pairs.
  void FillWithTone(const RecordingJob& job, size_t seconds) {
    std::string bytes = test::ReadWholeFile(SpoolPath(job)).substr(0, job.vbFamily ? 44 : 46);
    for (size_t i = 0; i < seconds * 8000; ++i) {
      if (job.vbFamily) {
        bytes.push_back(static_cast<char>(128 + std::lround(100 * Tone(i, 440))));
      } else {
        bytes.push_back(
            static_cast<char>(LinearToAlaw(static_cast<int16_t>(20000 * Tone(i, 440)))));
        bytes.push_back(
            static_cast<char>(LinearToAlaw(static_cast<int16_t>(20000 * Tone(i, 700)))));
      }
    }
    test::WriteWholeFile(SpoolPath(job), bytes);
  }

  // The stored file without its trailer, decoded; the trailer checked first.
  test::DecodedAudio DecodeStored(const std::string& path, const std::string& tagText) {
    const std::string stored = test::ReadWholeFile(path);
    EXPECT_GT(stored.size(), 200u);
    EXPECT_EQ(stored.substr(stored.size() - 200), RecordingTrailer(tagText));
    const std::string plain = root / "plain.wav";
    test::WriteWholeFile(plain, stored.substr(0, stored.size() - 200));
    return test::DecodeWavWithSndfile(plain);
  }

  EncodingStoreConverter::EncoderMaker maker;
  EncodingStoreConverter encoding{clock, log, [this](const StoredAudioFormat& f) {
                                    return maker ? maker(f) : MakeAudioEncoder(f);
                                  }};
};

// A VA recording with fmt2 = GSM 6.10: 5 s of audio, 125 blocks of 65 bytes after a 20-byte
// format, then the trailer; the spool file is gone and the row keeps the recording's length.
TEST_F(ProcessorConversion, VaIntoGsm) {
  if (!test::HaveAudioOracles()) GTEST_SKIP() << "no libsndfile";
  ManagerSettings s = base;
  s.fmt2 = TableFormat(kFormatTagGsm610, 1, 0);
  Use(s);
  const RecordingJob job = Spool(kVa, "5", 46, "A5");
  FillWithTone(job, 5);
  ASSERT_EQ(processor.Process(job), ProcessResult::kDone) << Log();
  EXPECT_FALSE(test::FileExists(SpoolPath(job)));
  EXPECT_EQ(test::ListFolder(DayFolder()), std::vector<std::string>{"A5101530.wav"});

  const std::string path = DayFolder() + "/A5101530.wav";
  const std::string stored = test::ReadWholeFile(path);
  ASSERT_EQ(stored.size(), 28u + 20u + 125u * 65u + 200u);
  EXPECT_EQ(stored.substr(20, 20), s.fmt2);
  const test::DecodedAudio d = DecodeStored(path, BuildTagText("", "", ""));
  ASSERT_TRUE(d.ok) << d.error;
  EXPECT_EQ(d.channels, 1);
  EXPECT_EQ(d.sampleRate, 8000);
  // libsndfile reads one GSM block more than the file holds.
  EXPECT_GE(d.frames(), 5u * 8000u);
  EXPECT_LE(d.frames(), 5u * 8000u + 320u);
  EXPECT_EQ(Rows().at(0).length, "00:00:05");
  EXPECT_EQ(Log(), "");
}

// A VB recording with fmt1 = A-law mono: one byte per sample after an 18-byte format. Its
// store name is taken, so it takes the next second as an unconverted recording would.
TEST_F(ProcessorConversion, VbIntoAlawTakesTheNextFreeSecond) {
  if (!test::HaveAudioOracles()) GTEST_SKIP() << "no libsndfile";
  ManagerSettings s = base;
  s.fmt1 = TableFormat(kFormatTagALaw, 1, 8);
  Use(s);
  ::mkdir((root / "rec/VoiceData").c_str(), 0755);
  ::mkdir(DayFolder().c_str(), 0755);
  test::WriteWholeFile(DayFolder() + "/B2101530.wav", "taken");
  const RecordingJob job = Spool(kVb, "2", 44, "B2");
  FillWithTone(job, 3);
  ASSERT_EQ(processor.Process(job), ProcessResult::kDone) << Log();
  EXPECT_FALSE(test::FileExists(SpoolPath(job)));
  EXPECT_EQ(test::ReadWholeFile(DayFolder() + "/B2101530.wav"), "taken");
  EXPECT_EQ(test::ListFolder(DayFolder()),
            (std::vector<std::string>{"B2101530.wav", "B2101531.wav"}));

  const std::string path = DayFolder() + "/B2101531.wav";
  ASSERT_EQ(test::ReadWholeFile(path).size(), 46u + 24000u + 200u);
  const test::DecodedAudio d = DecodeStored(path, BuildTagText("", "", ""));
  ASSERT_TRUE(d.ok) << d.error;
  EXPECT_EQ(d.channels, 1);
  EXPECT_EQ(d.frames(), 24000u);
  EXPECT_EQ(Rows().at(0).time, "10:15:31");
  EXPECT_EQ(Rows().at(0).length, "00:00:03");
}

// A conversion that fails is logged and the recording is stored as recorded: the spool bytes
// and the trailer, no partial file beside it.
TEST_F(ProcessorConversion, FailuresStoreTheRecordingUnconverted) {
  struct Case {
    const char* serial;
    bool failEncoder;
    uint16_t tag;  // of the storage format; 2 (Microsoft ADPCM) is none the system writes
    const char* line;
  } const cases[] = {
      {kVb, true, kFormatTagGsm610, " Ошибка конвертера vb-4 код 3\n"},
      {kVa, true, kFormatTagImaAdpcm, " Ошибка конвертера va-8 код 3\n"},
      {kVb, false, 2, " Ошибка конвертера vb-1 код 1\n"},
      {kVc, false, 2, " Ошибка конвертера va-3 код 1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.serial) + " " + std::to_string(c.tag));
    ManagerSettings s = base;
    // Microsoft ADPCM mono, as a codec describes it (without its coefficient bytes).
    const std::string msAdpcm(
        "\x02\x00\x01\x00\x40\x1F\x00\x00\x00\x10\x00\x00\x00\x01\x04\x00\x00\x00", 18);
    const std::string format =
        c.tag == 2 ? msAdpcm : TableFormat(c.tag, 1, c.tag == kFormatTagImaAdpcm ? 4 : 0);
    (c.serial[8] == 'B' ? s.fmt1 : s.fmt2) = format;
    Use(s);
    maker = c.failEncoder ? EncodingStoreConverter::EncoderMaker([](const StoredAudioFormat& f) {
      return std::make_unique<test::FailingEncoder>(MakeAudioEncoder(f), 0);
    })
                          : EncodingStoreConverter::EncoderMaker();
    const RecordingJob job = Spool(c.serial, "3", 44 + 3 * 16000, "C3");
    const std::string spoolBytes = test::ReadWholeFile(SpoolPath(job));
    ::unlink((managerDir + "/" + kManagerLogName).c_str());

    ASSERT_EQ(processor.Process(job), ProcessResult::kDone) << Log();
    EXPECT_FALSE(test::FileExists(SpoolPath(job)));
    EXPECT_EQ(test::ListFolder(DayFolder()), std::vector<std::string>{"C3101530.wav"});
    EXPECT_EQ(test::ReadWholeFile(DayFolder() + "/C3101530.wav"),
              spoolBytes + RecordingTrailer(BuildTagText("", "", "")));
    EXPECT_NE(Log().find(c.line), std::string::npos) << Log();
    ::unlink((DayFolder() + "/C3101530.wav").c_str());
  }
}

}  // namespace
}  // namespace sn::manager
