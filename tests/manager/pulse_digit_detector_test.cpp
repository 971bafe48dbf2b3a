#include "manager/pulse_digit_detector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dial_audio.h"

namespace sn::manager {
namespace {

using test::Samples;

struct PulseCase {
  const char* name;
  Samples audio;
  std::string expected;
};

// Digits dialled one after another, each `count` pulses, 2000 quiet samples after each digit.
Samples Dialled(const std::vector<int>& counts, std::size_t size = 0) {
  std::size_t total = 1000;
  for (const int c : counts) total += static_cast<std::size_t>(c) * 800 + 2000;
  Samples audio = test::Quiet(size != 0 ? size : total);
  std::size_t at = 1000;
  for (const int c : counts) {
    test::AddPulses(audio, at, c);
    at += static_cast<std::size_t>(c) * 800 + 2000;
  }
  return audio;
}

// One pulse shaped by hand at 1000, then 2000 quiet samples.
Samples Shaped(const std::vector<std::uint8_t>& shape) {
  Samples audio = test::Quiet(4000);
  std::copy(shape.begin(), shape.end(), audio.begin() + 1000);
  return audio;
}

std::vector<PulseCase> PulseCases() {
  std::vector<PulseCase> cases;
  cases.push_back({"tenPulsesAreZero", Dialled({10}), "0"});
  cases.push_back({"three", Dialled({3}), "3"});
  cases.push_back({"twelve", Dialled({12}), "12"});
  cases.push_back({"one", Dialled({1}), "1"});
  cases.push_back({"number", Dialled({2, 10, 5, 9}), "2059"});
  cases.push_back({"silence", test::Quiet(100000), ""});
  // The digit closes only more than 1000 samples after the last peak.
  {
    // Peaks at 1000, 1800 and 2600: the digit closes at sample 3601.
    Samples audio = test::Quiet(3602);
    test::AddPulses(audio, 1000, 3);
    cases.push_back({"closedAfter1001", audio, "3"});
    audio.pop_back();
    cases.push_back({"notClosedAfter1000", audio, ""});
  }
  // A fall that stops at 20 or rises on the way down is no pulse.
  cases.push_back({"fallTo19", Shaped({250, 150, 19}), "1"});
  cases.push_back({"fallTo20", Shaped({250, 150, 20, 128}), ""});
  cases.push_back({"levelOnTheWay", Shaped({250, 150, 150, 10}), ""});
  cases.push_back({"peakAt236", Shaped({236, 10}), "1"});
  cases.push_back({"peakAt235", Shaped({235, 10}), ""});
  // The first digit must close within the first 80001 samples: its last peak at 78999 closes
  // at 80000; one sample later it would close at 80001, past the end of the scan.
  {
    Samples audio = test::Quiet(100000);
    test::AddPulses(audio, 78999 - 800, 2);
    cases.push_back({"closesAt80000", audio, "2"});
  }
  {
    Samples audio = test::Quiet(100000);
    test::AddPulses(audio, 79000 - 800, 2);
    cases.push_back({"closesAt80001", audio, ""});
  }
  // After a digit closed at 2001 (peak at 1000), the next must close by 82001.
  {
    Samples audio = test::Quiet(100000);
    test::AddPulses(audio, 1000, 1);
    test::AddPulses(audio, 81000, 1);
    cases.push_back({"windowFollowsADigit", audio, "11"});
  }
  {
    Samples audio = test::Quiet(100000);
    test::AddPulses(audio, 1000, 1);
    test::AddPulses(audio, 81001, 1);
    cases.push_back({"windowEndsAfterADigit", audio, "1"});
  }
  return cases;
}

void PrintTo(const PulseCase& c, std::ostream* out) {
  *out << c.name;
}

class ScanPulse : public testing::TestWithParam<PulseCase> {};

TEST_P(ScanPulse, CountsThePulses) {
  EXPECT_EQ(ScanPulseDigits(GetParam().audio), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Trains, ScanPulse, testing::ValuesIn(PulseCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sn::manager
