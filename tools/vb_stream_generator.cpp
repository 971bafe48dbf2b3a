#include "tools/vb_stream_generator.h"

#include <algorithm>
#include <bit>

namespace sn::tools {
namespace {

uint64_t WireFrames(const LineSchedule& schedule, const GeneratorOptions& options) {
  const uint64_t periods =
      options.durationFrames ? options.durationFrames : schedule.endFrame() + 2 * kFramesPerSecond;
  return (periods + VbStreamGenerator::kFrameCycles - 1) / VbStreamGenerator::kFrameCycles;
}

// Byte offsets of the frames, the stream's length last.
std::vector<uint64_t> FrameStarts(const VbStreamGenerator& g, uint64_t frames) {
  std::vector<uint64_t> starts(frames + 1);
  for (uint64_t k = 0; k < frames; ++k)
    starts[k + 1] = starts[k] + 2 + VbStreamGenerator::kFrameCycles * std::popcount(g.StateOf(k));
  return starts;
}

}  // namespace

VbStreamGenerator::VbStreamGenerator(LineSchedule schedule, const GeneratorOptions& options)
    : FrameStreamGenerator(WireFrames(schedule, options), 0), schedule_(std::move(schedule)) {
  frameStarts_ = FrameStarts(*this, frames());
  SetTotalBytes(frameStarts_.back());
}

uint8_t VbStreamGenerator::StateOf(uint64_t k) const {
  uint8_t state = 0;
  for (int line = 1; line <= kLines; ++line)
    if (schedule_.At(line, k * kFrameCycles)) state |= static_cast<uint8_t>(1u << (line - 1));
  return state;
}

uint8_t VbStreamGenerator::SampleAt(int line, uint64_t frame) const {
  const LineSchedule::Call* call = schedule_.At(line, frame);
  if (!call) return kSilence;
  int16_t a, b;
  call->audio.SampleAt(frame - call->startFrame, &a, &b);
  // One analogue line carries both directions.
  const int mixed = (int{a} + int{b}) / 2;
  const auto code = static_cast<uint8_t>((mixed + 32768) >> 8);
  return code == kMarker ? kMarker - 1 : code;
}

void VbStreamGenerator::BuildFrame(uint64_t k, std::vector<uint8_t>& out) const {
  const uint8_t state = StateOf(k);
  out.push_back(kMarker);
  out.push_back(state);
  for (uint64_t j = 0; j < kFrameCycles; ++j)
    for (int line = kLines; line >= 1; --line)
      if (state & (1u << (line - 1))) out.push_back(SampleAt(line, k * kFrameCycles + j));
}

std::chrono::microseconds VbStreamGenerator::TimeOfByte(uint64_t offset) const {
  // The frame the byte belongs to; past the end, the frame after the last.
  const auto it = std::upper_bound(frameStarts_.begin(), frameStarts_.end(), offset);
  const auto frame = static_cast<uint64_t>(it - frameStarts_.begin()) - 1;
  return kFrameTime * static_cast<int64_t>(std::min<uint64_t>(frame, frames()));
}

uint64_t VbStreamGenerator::BytesBefore(std::chrono::microseconds time) const {
  // The frames that begin before `time`.
  const auto frame =
      static_cast<uint64_t>((time + kFrameTime - std::chrono::microseconds(1)) / kFrameTime);
  return frameStarts_[std::min<uint64_t>(frame, frames())];
}

std::vector<uint8_t> VbStreamGenerator::LineBytes(int line, uint64_t firstFrame,
                                                  uint64_t frames) const {
  std::vector<uint8_t> bytes(frames);
  for (uint64_t i = 0; i < frames; ++i) bytes[i] = SampleAt(line, firstFrame + i);
  return bytes;
}

}  // namespace sn::tools
