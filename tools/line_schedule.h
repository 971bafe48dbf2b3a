#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/call_audio.h"
#include "tools/call_script.h"

namespace sn::tools {

// The script's calls sorted per line, with their audio: which call a line carries at a frame.
// Shared by the families' generators.
class LineSchedule {
 public:
  struct Call {
    uint64_t startFrame;
    CallAudio audio;
  };

  // Checks line numbers against the family's `lines` and that calls of one line do not
  // overlap; nullopt with "line N: reason" otherwise.
  static std::optional<LineSchedule> Make(const CallScript& script, int lines,
                                          const char* familyName, std::string* error);

  // The call line `line` (1-based) carries at `frame`, or nullptr when it is idle.
  const Call* At(int line, uint64_t frame) const;
  // The frame after the end of the last call.
  uint64_t endFrame() const { return endFrame_; }
  int lines() const { return static_cast<int>(perLine_.size()); }

 private:
  std::vector<std::vector<Call>> perLine_;
  uint64_t endFrame_ = 0;
};

}  // namespace sn::tools
