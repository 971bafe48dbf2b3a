#include "manager/tone_digit_detector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dial_audio.h"

namespace sn::manager {
namespace {

using test::Samples;

TEST(ToneDigitDetector, CoefficientsOfTheNineFrequencies) {
  const float expected[] = {1.707738f, 1.645281f, 1.568687f, 1.478205f, 1.164104f,
                            0.996370f, 0.798619f, 0.568533f, 0.312870f};
  const DtmfPowers& coefficients = InitGoertzel();
  for (std::size_t i = 0; i < kDtmfFrequencyCount; ++i) {
    EXPECT_NEAR(coefficients[i], expected[i], 1e-6) << kDtmfFrequencies[i];
  }
}

struct BlockCase {
  std::vector<double> frequencies;
  char expected;
};

void PrintTo(const BlockCase& c, std::ostream* out) {
  for (const double f : c.frequencies) *out << f << "Hz ";
  *out << "-> '" << c.expected << "'";
}

class DecodeBlock : public testing::TestWithParam<BlockCase> {};

TEST_P(DecodeBlock, GivesTheKeypadCharacter) {
  Samples block = test::Quiet(kDtmfBlockLength);
  for (const double f : GetParam().frequencies) test::AddTones(block, 0, block.size(), {f}, 60);
  EXPECT_EQ(DecodeDtmf(DtmfBlock(block.data(), kDtmfBlockLength)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Keypad, DecodeBlock,
                         testing::Values(BlockCase{{770, 1336}, '5'}, BlockCase{{941, 1633}, 'd'},
                                         BlockCase{{697, 1209}, '1'}, BlockCase{{697, 1336}, '2'},
                                         BlockCase{{697, 1477}, '3'}, BlockCase{{697, 1633}, 'a'},
                                         BlockCase{{770, 1209}, '4'}, BlockCase{{770, 1477}, '6'},
                                         BlockCase{{770, 1633}, 'b'}, BlockCase{{852, 1209}, '7'},
                                         BlockCase{{852, 1336}, '8'}, BlockCase{{852, 1477}, '9'},
                                         BlockCase{{852, 1633}, 'c'}, BlockCase{{941, 1209}, '*'},
                                         BlockCase{{941, 1336}, '0'}, BlockCase{{941, 1477}, '#'}));

INSTANTIATE_TEST_SUITE_P(
    NoKey, DecodeBlock,
    testing::Values(BlockCase{{770, 1336, 1800}, ' '},  // three present frequencies
                    BlockCase{{697, 770}, ' '},         // two rows
                    BlockCase{{1209, 1477}, ' '},       // two columns
                    BlockCase{{770, 1800}, ' '},        // a row and the extra 1800 Hz
                    BlockCase{{1336}, ' '},             // one frequency
                    BlockCase{{}, ' '}));               // silence

TEST(ToneDigitDetector, DetectDigitAtDecodesTheBlockFromStart) {
  Samples buffer = test::Quiet(1000);
  test::AddTones(buffer, 300, 240, {852, 1477}, 60);
  EXPECT_EQ(DetectDigitAt(buffer, 300), '9');
  EXPECT_EQ(DetectDigitAt(buffer, 761), ' ');  // fewer than 240 samples follow
}

struct ScanCase {
  const char* name;
  Samples audio;
  std::string expected;
  std::int32_t expectedLastDigitEnd;
};

// A key press "5" whose loud samples run from start to start + span.
Samples WithBurst(std::size_t size, std::size_t start, std::size_t span) {
  Samples audio = test::Quiet(size);
  test::AddMarkedBurst(audio, start, span, 770, 1336);
  return audio;
}

// Loud runs of 300 samples at 1000 and after a quiet gap of `gap` samples: one burst of more than
// 600 samples while the gap does not end it, two short ones when it does.
Samples WithGap(std::size_t gap) {
  Samples audio = test::Quiet(3000);
  test::AddMarkedBurst(audio, 1000, 300, 770, 1336);
  test::AddMarkedBurst(audio, 1300 + gap + 1, 300, 770, 1336);
  return audio;
}

std::vector<ScanCase> ScanCases() {
  std::vector<ScanCase> cases;
  cases.push_back({"span599", WithBurst(3000, 1000, 599), "", 0});
  cases.push_back({"span600", WithBurst(3000, 1000, 600), "5", 1600});
  cases.push_back({"gap120", WithGap(120), "5", 1721});
  cases.push_back({"gap121", WithGap(121), "", 0});
  // The burst ends 121 samples after its last loud sample: within the first 80001 samples or not.
  cases.push_back({"endsAt80000", WithBurst(90000, 79879 - 600, 600), "5", 79879});
  cases.push_back({"endsAt80001", WithBurst(90000, 79880 - 600, 600), "", 0});
  // Still open when the buffer ends: not decoded.
  cases.push_back({"openAtEnd", WithBurst(1000 + 600 + 121, 1000, 600), "", 0});
  cases.push_back({"closedAtEnd", WithBurst(1000 + 600 + 122, 1000, 600), "5", 1600});
  {
    Samples audio = test::Quiet(200000);
    test::AddMarkedBurst(audio, 100000, 600, 941, 1633);
    cases.push_back({"nothingBeforeTheWindowEnds", audio, "", 0});
  }
  {
    // The first digit ends at 10000, so the second may end as late as 90000.
    Samples audio = test::Quiet(200000);
    test::AddMarkedBurst(audio, 9400, 600, 697, 1209);
    test::AddMarkedBurst(audio, 90000 - 121 - 600, 600, 941, 1633);
    cases.push_back({"windowFollowsADigit", audio, "1d", 90000 - 121});
  }
  {
    Samples audio = test::Quiet(200000);
    test::AddMarkedBurst(audio, 9400, 600, 697, 1209);
    test::AddMarkedBurst(audio, 90001 - 121 - 600, 600, 941, 1633);
    cases.push_back({"windowEndsAfterADigit", audio, "1", 10000});
  }
  {
    // Key presses as a telephone sends them: 100 ms tone, 100 ms pause.
    Samples audio = test::Quiet(30000);
    const std::string keys = "0123456789*#abcd";
    for (std::size_t k = 0; k < keys.size(); ++k)
      test::AddKeyPress(audio, 800 * (2 * k + 1), 800, keys[k]);
    cases.push_back({"everyKey", audio, keys, -1});
  }
  {
    // A loud burst that is no key press (noise-like: all of it clipped) adds nothing.
    Samples audio = test::Quiet(3000);
    for (std::size_t i = 1000; i < 1700; ++i) audio[i] = 255;
    cases.push_back({"loudButNoKey", audio, "", 0});
  }
  return cases;
}

void PrintTo(const ScanCase& c, std::ostream* out) {
  *out << c.name;
}

class ScanTone : public testing::TestWithParam<ScanCase> {};

TEST_P(ScanTone, FindsTheDigits) {
  std::int32_t lastDigitEnd = 0;
  EXPECT_EQ(ScanToneDigits(GetParam().audio, lastDigitEnd), GetParam().expected);
  if (GetParam().expectedLastDigitEnd >= 0) {
    EXPECT_EQ(lastDigitEnd, GetParam().expectedLastDigitEnd);
  }
}

INSTANTIATE_TEST_SUITE_P(Bursts, ScanTone, testing::ValuesIn(ScanCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ToneDigitDetector, SameAudioSameResultEveryTime) {
  Samples audio = test::Quiet(20000);
  const std::string keys = "5d1#";
  for (std::size_t k = 0; k < keys.size(); ++k)
    test::AddKeyPress(audio, 1600 * (k + 1), 800, keys[k]);
  std::int32_t first = 0;
  std::int32_t second = 0;
  EXPECT_EQ(ScanToneDigits(audio, first), keys);
  EXPECT_EQ(ScanToneDigits(audio, second), keys);
  EXPECT_EQ(first, second);
}

}  // namespace
}  // namespace sn::manager
