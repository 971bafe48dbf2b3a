#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sn::tools {

// Linear 16-bit audio at 8000 samples per second; `second` equals `first` for mono sources.
struct StereoAudio {
  std::vector<int16_t> first;
  std::vector<int16_t> second;
};

// Reads a WAVE file of 8000 samples per second, mono or stereo: 8-bit or 16-bit PCM, or A-law.
// Anything else gives nullopt with the reason in *error.
std::optional<StereoAudio> ReadWavAudio(const std::string& path, std::string* error);

}  // namespace sn::tools
