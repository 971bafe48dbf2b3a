#include "manager/dialled_number.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "dial_audio.h"
#include "support/temp_dir.h"

namespace sn::manager {
namespace {

using test::Samples;

constexpr std::size_t kHeader = 44;
constexpr std::size_t kSkippedSamples = 500;

struct LengthCase {
  std::uint64_t size;
  std::int32_t expected;
};

void PrintTo(const LengthCase& c, std::ostream* out) {
  *out << c.size << " -> " << c.expected;
}

class AnalysedLength : public testing::TestWithParam<LengthCase> {};

TEST_P(AnalysedLength, IsTheSizeLess8000AtMost480000) {
  EXPECT_EQ(DialledDigitsLength(GetParam().size), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Sizes, AnalysedLength,
                         testing::Values(LengthCase{0, 0}, LengthCase{8045, 0},
                                         LengthCase{16000, 0}, LengthCase{16001, 8001},
                                         LengthCase{100000, 92000}, LengthCase{488000, 480000},
                                         LengthCase{488001, 480000},
                                         LengthCase{5'000'000'000ULL, 480000}));

class DialledNumber : public testing::Test {
 protected:
  // Writes a VB recording and scans it with the length the processor would pass.
  std::string Scan(const Samples& audio, bool tone) {
    test::WriteVbRecording(path_, audio);
    std::int32_t lastDigitEnd = 0;
    return ScanDialledDigits(DialledDigitsLength(kHeader + audio.size()), path_, tone,
                             lastDigitEnd);
  }

  test::TempDir dir_;
  std::string path_ = dir_ / "0 01.02.2024 10 11 12 ZOVRAK_VB100001 - 1.wav";
};

TEST_F(DialledNumber, ToneDigitsOfARecording) {
  Samples audio = test::Quiet(5 * 8000);
  test::AddKeyPress(audio, 4000, 800, '5');
  test::AddKeyPress(audio, 6000, 800, 'd');
  test::AddKeyPress(audio, 8000, 800, '1');
  EXPECT_EQ(Scan(audio, true), "5d1");
}

TEST_F(DialledNumber, PulseDigitsOfARecording) {
  Samples audio = test::Quiet(10 * 8000);
  test::AddPulses(audio, 4000, 3);
  test::AddPulses(audio, 10000, 10);
  test::AddPulses(audio, 22000, 5);
  EXPECT_EQ(Scan(audio, false), "305");
}

TEST_F(DialledNumber, DialModeChoosesTheAnalysis) {
  Samples audio = test::Quiet(5 * 8000);
  test::AddPulses(audio, 4000, 7, 800);
  EXPECT_EQ(Scan(audio, false), "7");
  EXPECT_EQ(Scan(audio, true), "");  // single peaks 800 samples apart are no key press
}

TEST_F(DialledNumber, FirstFiveHundredSamplesAreSkipped) {
  Samples audio = test::Quiet(5 * 8000);
  // 800 samples of tone from 100: only its last 400 are analysed, too short for a digit.
  test::AddKeyPress(audio, 100, 800, '5');
  EXPECT_EQ(Scan(audio, true), "");
  // Buffer positions count from the first analysed sample: a burst ending at buffer position
  // 80001 (file sample 80501) lies past the window.
  Samples late = test::Quiet(100000);
  test::AddMarkedBurst(late, kSkippedSamples + 80001 - 121 - 600, 600, 770, 1336);
  EXPECT_EQ(Scan(late, true), "");
  Samples inTime = test::Quiet(100000);
  test::AddMarkedBurst(inTime, kSkippedSamples + 80000 - 121 - 600, 600, 770, 1336);
  EXPECT_EQ(Scan(inTime, true), "5");
}

TEST_F(DialledNumber, LastSecondOfTheRecordingIsNotAnalysed) {
  // A 3-second recording: samples from 500 to 500 + (size - 8000) are analysed.
  Samples audio = test::Quiet(3 * 8000);
  test::AddKeyPress(audio, audio.size() - 3000, 800, '5');
  EXPECT_EQ(Scan(audio, true), "");
  test::AddKeyPress(audio, 8000, 800, '9');
  EXPECT_EQ(Scan(audio, true), "9");
}

TEST_F(DialledNumber, UpdatesTheProcessorsLastDigitEnd) {
  Samples audio = test::Quiet(5 * 8000);
  test::AddMarkedBurst(audio, kSkippedSamples + 1000, 600, 941, 1477);
  test::WriteVbRecording(path_, audio);
  std::int32_t lastDigitEnd = 0;
  EXPECT_EQ(
      ScanDialledDigits(DialledDigitsLength(kHeader + audio.size()), path_, true, lastDigitEnd),
      "#");
  EXPECT_EQ(lastDigitEnd, 1600);
}

TEST_F(DialledNumber, FileThatCannotBeOpenedGivesNoNumber) {
  std::int32_t lastDigitEnd = 0;
  EXPECT_EQ(ScanDialledDigits(480000, dir_ / "missing.wav", true, lastDigitEnd), "");
  EXPECT_EQ(ScanDialledDigits(480000, dir_ / "missing.wav", false, lastDigitEnd), "");
  EXPECT_EQ(ScanDialledDigits(480000, dir_.path(), true, lastDigitEnd), "");  // a folder
  EXPECT_EQ(lastDigitEnd, 0);
}

TEST_F(DialledNumber, ShortFileIsAnalysedAsFarAsItGoes) {
  // Shorter than the header and the skipped samples: nothing to analyse.
  test::WriteVbRecording(path_, test::Quiet(100));
  std::int32_t lastDigitEnd = 0;
  EXPECT_EQ(ScanDialledDigits(480000, path_, true, lastDigitEnd), "");

  // A length beyond the end of the file: the digits in the bytes that are there count.
  Samples audio = test::Quiet(kSkippedSamples + 3000);
  test::AddKeyPress(audio, kSkippedSamples + 500, 800, '4');
  test::WriteVbRecording(path_, audio);
  EXPECT_EQ(ScanDialledDigits(480000, path_, true, lastDigitEnd), "4");
}

TEST_F(DialledNumber, BytesBeyondTheEndOfTheFileAreNotSilence) {
  // The file ends 100 samples after the burst's last loud sample: the burst is still open, so
  // it is no digit (treating the missing bytes as quiet samples would close it as "5").
  Samples audio = test::Quiet(kSkippedSamples + 1000 + 600 + 101);
  test::AddMarkedBurst(audio, kSkippedSamples + 1000, 600, 770, 1336);
  test::WriteVbRecording(path_, audio);
  std::int32_t lastDigitEnd = 0;
  EXPECT_EQ(ScanDialledDigits(480000, path_, true, lastDigitEnd), "");

  // Likewise a pulse digit is closed only by 1001 samples that are really there.
  Samples pulses = test::Quiet(kSkippedSamples + 1000 + 500);
  test::AddPulses(pulses, kSkippedSamples + 1000, 1);
  test::WriteVbRecording(path_, pulses);
  EXPECT_EQ(ScanDialledDigits(480000, path_, false, lastDigitEnd), "");
}

TEST_F(DialledNumber, NothingToAnalyseGivesNoNumber) {
  Samples audio = test::Quiet(5 * 8000);
  test::AddKeyPress(audio, 4000, 800, '5');
  test::WriteVbRecording(path_, audio);
  std::int32_t lastDigitEnd = 0;
  EXPECT_EQ(ScanDialledDigits(0, path_, true, lastDigitEnd), "");
  EXPECT_EQ(ScanDialledDigits(-5, path_, true, lastDigitEnd), "");
}

}  // namespace
}  // namespace sn::manager
