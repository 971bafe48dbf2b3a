/*
 * Turns a script into one sorted, overlap-free list of calls per line, so that At can find the
 * call at a frame by binary search. Make gives up on the whole script at the first bad call.
 */
#include "tools/line_schedule.h"

#include <algorithm>

namespace sn::tools {

std::optional<LineSchedule> LineSchedule::Make(const CallScript& script, int lines,
                                               const char* familyName, std::string* error) {
  LineSchedule schedule;
  schedule.perLine_.resize(lines);
  // Runs parallel to perLine_ before sorting, so that an overlap can be reported with its script
  // line.
  std::vector<std::vector<int>> scriptLines(lines);
  for (const ScriptCall& call : script.calls) {
    const std::string where = "line " + std::to_string(call.scriptLine) + ": ";
    if (call.line < 1 || call.line > lines) {
      if (error)
        *error = where + "a " + familyName + " recorder has lines 1 to " + std::to_string(lines);
      return std::nullopt;
    }
    std::string why;
    auto audio = CallAudio::Make(call, &why);
    if (!audio) {
      if (error) *error = where + why;
      return std::nullopt;
    }
    schedule.perLine_[call.line - 1].push_back(Call{call.startFrame, std::move(*audio)});
    scriptLines[call.line - 1].push_back(call.scriptLine);
  }
  for (int l = 0; l < lines; ++l) {
    auto& calls = schedule.perLine_[l];
    // Indices are sorted instead of the calls, which keeps scriptLines in step.
    std::vector<size_t> order(calls.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return calls[a].startFrame < calls[b].startFrame; });
    std::vector<Call> sorted;
    for (size_t i = 0; i < order.size(); ++i) {
      const Call& c = calls[order[i]];
      // A call may start on the frame where the last one ends: after 100 frames from 0, a start at
      // 100 passes and one at 99 fails.
      if (!sorted.empty() &&
          sorted.back().startFrame + sorted.back().audio.frames() > c.startFrame) {
        if (error)
          *error = "line " + std::to_string(scriptLines[l][order[i]]) +
                   ": overlaps an earlier call of line " + std::to_string(l + 1);
        return std::nullopt;
      }
      schedule.endFrame_ = std::max(schedule.endFrame_, c.startFrame + c.audio.frames());
      sorted.push_back(c);
    }
    calls = std::move(sorted);
  }
  return schedule;
}

const LineSchedule::Call* LineSchedule::At(int line, uint64_t frame) const {
  const auto& calls = perLine_[line - 1];
  // Finds the first call that starts after the frame; only the one before it can cover the frame.
  // With starts 0 and 200, frame 150 leads to the call at 0.
  auto it = std::upper_bound(calls.begin(), calls.end(), frame,
                             [](uint64_t f, const Call& c) { return f < c.startFrame; });
  if (it == calls.begin()) return nullptr;
  --it;
  return frame < it->startFrame + it->audio.frames() ? &*it : nullptr;
}

}  // namespace sn::tools
