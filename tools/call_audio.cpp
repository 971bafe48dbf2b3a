#include "tools/call_audio.h"

#include <cctype>
#include <cmath>
#include <numbers>

namespace sn::tools {
namespace {

constexpr double kToneLevel = 16000;  // about -6 dB of full scale
// Each of the two frequencies: 60 of the 128 steps of 8-bit PCM, so that a key's peaks rise
// above the 235 that the manager's tone analysis takes for loud; the sum stays in range.
constexpr double kDtmfLevel = 15360;
constexpr uint64_t kDtmfOn = 800, kDtmfOff = 800;
// A caller dials after lifting the handset: a recorder starts a call a frame late and the tone
// analysis skips the first 500 samples of a recording, so keys at once would be lost.
constexpr uint64_t kDtmfLeadIn = 2000;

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
      const uint64_t keyFrame = frame - kDtmfLeadIn;
      const uint64_t key = keyFrame / (kDtmfOn + kDtmfOff);
      double low = 0, high = 0;
      if (frame >= kDtmfLeadIn && key < call_.digits.size() &&
          keyFrame % (kDtmfOn + kDtmfOff) < kDtmfOn &&
          DtmfFrequencies(call_.digits[key], &low, &high)) {
        *first = *second = static_cast<int16_t>(
            std::lround(kDtmfLevel * (Sine(low, keyFrame) + Sine(high, keyFrame))));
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
