/*
 * Turns a schedule of calls into A-law byte pairs, one per line and sample period. The length of
 * the stream is fixed at construction, and LineBytes() fills a range by asking PairAt() for one
 * frame after another. Each pair follows from the line and frame number, so ranges can be read in
 * any order.
 */
#include "tools/alaw_stream_generator.h"

#include "tools/alaw.h"

namespace sn::tools {
namespace {

// A duration of 0 counts as not given.
uint64_t FramesOf(const LineSchedule& schedule, const GeneratorOptions& options) {
  return options.durationFrames ? options.durationFrames
                                : schedule.endFrame() + 2 * kFramesPerSecond;
}

}  // namespace

// The base class is initialised before schedule_, so both FramesOf() calls still see the schedule
// before it is moved from.
AlawStreamGenerator::AlawStreamGenerator(LineSchedule schedule, const GeneratorOptions& options,
                                         size_t frameBytes, uint8_t idleFirst, uint8_t idleSecond)
    : FrameStreamGenerator(FramesOf(schedule, options), FramesOf(schedule, options) * frameBytes),
      schedule_(std::move(schedule)),
      idleFirst_(idleFirst),
      idleSecond_(idleSecond) {}

void AlawStreamGenerator::PairAt(int line, uint64_t frame, uint8_t* first, uint8_t* second) const {
  const LineSchedule::Call* call = schedule_.At(line, frame);
  if (!call) {
    *first = idleFirst_;
    *second = idleSecond_;
    return;
  }
  int16_t a, b;
  call->audio.SampleAt(frame - call->startFrame, &a, &b);
  *first = AlawWireCode(a);
  *second = AlawWireCode(b);
}

std::vector<uint8_t> AlawStreamGenerator::LineBytes(int line, uint64_t firstFrame,
                                                    uint64_t frames) const {
  std::vector<uint8_t> bytes(2 * frames);
  for (uint64_t i = 0; i < frames; ++i)
    PairAt(line, firstFrame + i, &bytes[2 * i], &bytes[2 * i + 1]);
  return bytes;
}

}  // namespace sn::tools
