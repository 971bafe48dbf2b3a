#pragma once
#include <vector>

#include "console/audio_out.h"

namespace sn::console {

// An output for tests: keeps every sample written and counts them as played at once.
class FakeAudioOut : public AudioOut {
 public:
  bool Open(const PcmFormat& f) override {
    format = f;
    open = openResult;
    return openResult;
  }
  void Write(std::span<const int16_t> s) override {
    if (open) samples.insert(samples.end(), s.begin(), s.end());
  }
  void SetPaused(bool p) override { paused = p; }
  void Stop() override { open = false; }
  int64_t PlayedFrames() const override {
    return format.channels > 0 ? static_cast<int64_t>(samples.size()) / format.channels : 0;
  }

  bool openResult = true;
  bool open = false;
  bool paused = false;
  PcmFormat format;
  std::vector<int16_t> samples;
};

}  // namespace sn::console
