#include "manager/pulse_digit_detector.h"

#include <cstdint>

namespace sn::manager {
namespace {

constexpr std::uint8_t kPeakLevel = 235;   // a pulse starts above this level ...
constexpr std::uint8_t kBottomLevel = 20;  // ... and counts once it falls below this one
constexpr std::int64_t kDigitGap = 1000;   // quiet samples after the last peak close a digit
constexpr std::int64_t kDigitWindow = 80000;

}  // namespace

std::string ScanPulseDigits(std::span<const std::uint8_t> samples) {
  std::string result;
  int count = 0;
  std::int64_t lastPeak = 0;
  std::int64_t lastDigitPos = 0;
  bool inPulse = false;
  bool pending = false;
  std::uint8_t minimum = 0;
  const auto total = static_cast<std::int64_t>(samples.size());
  for (std::int64_t p = 0; p < total; ++p) {
    if (p - lastDigitPos > kDigitWindow) break;
    const std::uint8_t v = samples[static_cast<std::size_t>(p)];
    if (inPulse) {
      // The fall must go on sample by sample; a level or rising sample ends it.
      if (v < minimum) {
        minimum = v;
        if (v < kBottomLevel) {
          ++count;
          inPulse = false;
          pending = true;
        }
      } else {
        inPulse = false;
      }
    }
    if (v > kPeakLevel) {
      inPulse = true;
      lastPeak = p;
      minimum = v;
    }
    if (pending && p - lastPeak > kDigitGap) {
      pending = false;
      if (count == 10) count = 0;
      lastDigitPos = p;
      result += std::to_string(count);
      count = 0;
    }
  }
  return result;
}

}  // namespace sn::manager
