#include "tools/call_audio.h"

#include <cctype>
#include <cmath>
#include <numbers>

namespace sn::tools {
namespace {

constexpr double kToneLevel = 16000;  // about -6 dB of full scale
constexpr double kDtmfLevel = 14500;  // each of the two frequencies; the sum stays in range
constexpr uint64_t kDtmfOn = 800, kDtmfOff = 800;

bool DtmfFrequencies(char key, double* low, double* high) {
  static constexpr const char* kRows[4] = {"123A", "456B", "789C", "*0#D"};
  static constexpr double kLow[4] = {697, 770, 852, 941};
  static constexpr double kHigh[4] = {1209, 1336, 1477, 1633};
  const char k = static_cast<char>(std::toupper(static_cast<unsigned char>(key)));
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (kRows[r][c] == k) {
        *low = kLow[r];
        *high = kHigh[c];
        return true;
      }
  return false;
}

double Sine(double hz, uint64_t frame) {
  return std::sin(2 * std::numbers::pi * hz * static_cast<double>(frame) / kFramesPerSecond);
}

}  // namespace

std::optional<CallAudio> CallAudio::Make(const ScriptCall& call, std::string* error) {
  CallAudio audio;
  audio.call_ = call;
  audio.frames_ = call.frames;
  if (call.kind == ScriptCall::Kind::kWav) {
    auto wav = ReadWavAudio(call.wavPath, error);
    if (!wav) return std::nullopt;
    audio.wav_ = std::move(*wav);
    if (audio.frames_ == 0) audio.frames_ = audio.wav_.first.size();
    if (audio.frames_ == 0) {
      if (error) *error = call.wavPath + ": holds no audio";
      return std::nullopt;
    }
  }
  return audio;
}

void CallAudio::SampleAt(uint64_t frame, int16_t* first, int16_t* second) const {
  switch (call_.kind) {
    case ScriptCall::Kind::kTone:
      *first = *second = static_cast<int16_t>(std::lround(kToneLevel * Sine(call_.toneHz, frame)));
      return;
    case ScriptCall::Kind::kDtmf: {
      const uint64_t key = frame / (kDtmfOn + kDtmfOff);
      double low = 0, high = 0;
      if (key < call_.digits.size() && frame % (kDtmfOn + kDtmfOff) < kDtmfOn &&
          DtmfFrequencies(call_.digits[key], &low, &high)) {
        *first = *second =
            static_cast<int16_t>(std::lround(kDtmfLevel * (Sine(low, frame) + Sine(high, frame))));
      } else {
        *first = *second = 0;
      }
      return;
    }
    case ScriptCall::Kind::kWav:
      if (frame < wav_.first.size()) {
        *first = wav_.first[frame];
        *second = wav_.second[frame];
      } else {
        *first = *second = 0;
      }
      return;
  }
}

}  // namespace sn::tools
