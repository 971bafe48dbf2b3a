#pragma once
// Pulse-dialling digits in the 8-bit unsigned PCM of a VB recording: each dial pulse shows as
// one loud peak followed by a steady fall to near the bottom of the range.
#include <span>
#include <string>

namespace sn::manager {

// The pulse digits of samples: one decimal text per digit (ten pulses give "0", eleven or more
// give their count, "11", "12", ...). The scan stops 80000 samples after the last digit closed,
// or after the first 80001 samples when none did.
std::string ScanPulseDigits(std::span<const std::uint8_t> samples);

}  // namespace sn::manager
