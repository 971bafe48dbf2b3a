#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "tools/call_script.h"
#include "tools/wav_reader.h"

namespace sn::tools {

// The audio one call carries, as linear 16-bit samples for the line's two directions: a tone
// on both, DTMF keys (250 ms of quiet, then 100 ms tone and 100 ms pause each, then quiet), or
// a WAV file (silent after its end). Families code it as they send it (A-law for VA and VC).
class CallAudio {
 public:
  // nullopt with the reason when the WAV cannot be used.
  static std::optional<CallAudio> Make(const ScriptCall& call, std::string* error);

  uint64_t frames() const { return frames_; }
  void SampleAt(uint64_t frame, int16_t* first, int16_t* second) const;

 private:
  ScriptCall call_;
  uint64_t frames_ = 0;
  StereoAudio wav_;
};

}  // namespace sn::tools
