#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sn::tools {

// One call of a generator script: what a line carries from `startFrame` for `frames` frames
// (a frame is one sample period, 1/8000 s).
struct ScriptCall {
  enum class Kind { kTone, kDtmf, kWav };
  int line = 0;
  uint64_t startFrame = 0;
  uint64_t frames = 0;  // 0 with a WAV: as long as the file
  Kind kind = Kind::kTone;
  double toneHz = 0;
  std::string digits;   // DTMF keys 0-9 * # A-D
  std::string wavPath;  // resolved against the script's folder
  int scriptLine = 0;   // for messages
};

struct CallScript {
  std::vector<ScriptCall> calls;
};

// The script text, one call per line:
//   line=3 start=2 length=5 tone=440
//   line=4 start=0 length=3 dtmf=123#
//   line=5 start=10 wav="my call.wav"        (length optional: the file's length)
// start and length are seconds (a decimal point allowed); "#" at the start of a line begins a
// comment; blank lines are skipped. Relative WAV paths are taken from `scriptDir`.
// nullopt with "line N: reason" in *error for anything else.
std::optional<CallScript> ParseCallScript(std::string_view text, const std::string& scriptDir,
                                          std::string* error);

// Line ranges and overlaps depend on the family and on WAV lengths: the generator checks them.
constexpr uint64_t kFramesPerSecond = 8000;

}  // namespace sn::tools
