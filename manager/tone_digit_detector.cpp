// Built with -ffp-contract=off (manager/CMakeLists.txt): every float operation below is rounded
// on its own, so the same audio gives the same digits whatever the compiler or the machine.
#include "manager/tone_digit_detector.h"

#include <cmath>
#include <cstdint>

namespace sn::manager {
namespace {

constexpr std::size_t kRowCount = 4;     // frequencies 0-3
constexpr std::size_t kColumnCount = 4;  // frequencies 4-7
constexpr char kKeypad[kRowCount][kColumnCount + 1] = {"123a", "456b", "789c", "*0#d"};
constexpr char kNoKey = ' ';

// A burst is samples above this level, ...
constexpr std::uint8_t kLoudLevel = 235;
// ... never more than this many samples apart, ...
constexpr std::int64_t kMaxQuietGap = 120;
// ... spanning at least this many from first to last loud sample.
constexpr std::int64_t kMinBurstSpan = 600;
// The scan ends this many samples (10 s) after the end of the last digit.
constexpr std::int64_t kDigitWindow = 80000;

DtmfPowers ComputeCoefficients() {
  DtmfPowers coefficients{};
  for (std::size_t i = 0; i < kDtmfFrequencyCount; ++i) {
    // The frequency as a count of cycles per block, kept as a float as the filter bank did.
    const float x = static_cast<float>(kDtmfFrequencies[i] * 240 * 0.000125);
    coefficients[i] = static_cast<float>(2.0 * std::cos(6.283184 * x / 240.0));
  }
  return coefficients;
}

}  // namespace

const DtmfPowers& InitGoertzel() {
  static const DtmfPowers coefficients = ComputeCoefficients();
  return coefficients;
}

DtmfPowers Goertzel(DtmfBlock block) {
  const DtmfPowers& coefficient = InitGoertzel();
  DtmfPowers s1{};
  DtmfPowers s2{};
  for (const std::uint8_t sample : block) {
    const float x = static_cast<float>(static_cast<int>(sample) - 128) * 0.0078125f;
    for (std::size_t i = 0; i < kDtmfFrequencyCount; ++i) {
      const float s0 = coefficient[i] * s1[i] + x - s2[i];
      s2[i] = s1[i];
      s1[i] = s0;
    }
  }
  DtmfPowers power{};
  for (std::size_t i = 0; i < kDtmfFrequencyCount; ++i) {
    power[i] = s1[i] * s1[i] + s2[i] * s2[i] - coefficient[i] * s1[i] * s2[i];
  }
  return power;
}

char DecodeDtmf(DtmfBlock block) {
  const DtmfPowers power = Goertzel(block);
  float max = 0.0f;
  for (const float p : power) {
    if (p > max) max = p;
  }
  const double threshold = 0.1 * max;
  int present = 0;
  int row = -1;
  int column = -1;
  for (std::size_t i = 0; i < kDtmfFrequencyCount; ++i) {
    if (!(power[i] > threshold)) continue;
    ++present;
    if (i < kRowCount) {
      if (row < 0) row = static_cast<int>(i);
    } else if (i < kRowCount + kColumnCount) {
      if (column < 0) column = static_cast<int>(i - kRowCount);
    }
  }
  if (present != 2 || row < 0 || column < 0) return kNoKey;
  return kKeypad[row][column];
}

char DetectDigitAt(std::span<const std::uint8_t> buffer, std::size_t start) {
  if (start > buffer.size() || buffer.size() - start < kDtmfBlockLength) return kNoKey;
  return DecodeDtmf(buffer.subspan(start).first<kDtmfBlockLength>());
}

std::string ScanToneDigits(std::span<const std::uint8_t> samples, std::int32_t& lastDigitEnd) {
  std::string result;
  std::int64_t burstStart = -1;
  std::int64_t lastLoud = -400;
  const auto count = static_cast<std::int64_t>(samples.size());
  for (std::int64_t p = 0; p < count; ++p) {
    if (p - lastDigitEnd > kDigitWindow) break;
    if (samples[static_cast<std::size_t>(p)] > kLoudLevel) {
      if (burstStart == -1) burstStart = p;
      lastLoud = p;
    } else if (p - lastLoud > kMaxQuietGap && burstStart != -1) {
      if (lastLoud - burstStart >= kMinBurstSpan) {
        const char c = DetectDigitAt(samples, static_cast<std::size_t>(burstStart));
        if (c != kNoKey) {
          result += c;
          lastDigitEnd = static_cast<std::int32_t>(lastLoud);
        }
      }
      burstStart = -1;
    }
  }
  return result;
}

}  // namespace sn::manager
