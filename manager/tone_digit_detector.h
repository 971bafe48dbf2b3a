#pragma once
// Tone-dialling (DTMF) digits in the 8-bit unsigned PCM of a VB recording: a burst of loud
// samples is one key press, decoded by a Goertzel filter bank over its first 240 samples.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace sn::manager {

inline constexpr std::size_t kDtmfBlockLength = 240;  // 30 ms at 8000 samples per second
// 697, 770, 852, 941 (rows), 1209, 1336, 1477, 1633 (columns), 1800 (counted, never a key).
inline constexpr std::size_t kDtmfFrequencyCount = 9;
inline constexpr std::array<int, kDtmfFrequencyCount> kDtmfFrequencies = {
    697, 770, 852, 941, 1209, 1336, 1477, 1633, 1800};

using DtmfBlock = std::span<const std::uint8_t, kDtmfBlockLength>;
using DtmfPowers = std::array<float, kDtmfFrequencyCount>;

// The nine filter coefficients, computed once; the same for every block and thread.
const DtmfPowers& InitGoertzel();

// Power of each of the nine frequencies over one block.
DtmfPowers Goertzel(DtmfBlock block);

// The keypad character of one block ("0"-"9", "*", "#", "a"-"d"), or ' ' when no key is
// recognised.
char DecodeDtmf(DtmfBlock block);

// DecodeDtmf of the 240 samples of buffer from start; ' ' when fewer than 240 follow.
char DetectDigitAt(std::span<const std::uint8_t> buffer, std::size_t start);

// The tone digits of samples. lastDigitEnd is the caller's (0 for a new recording): the
// scan stops 80000 samples after it, and every digit found moves it to the digit's last loud
// sample.
std::string ScanToneDigits(std::span<const std::uint8_t> samples, std::int32_t& lastDigitEnd);

}  // namespace sn::manager
