#include "tools/va_stream_generator.h"

#include <algorithm>
#include <cstring>

#include "tools/alaw.h"

namespace sn::tools {
namespace {

uint8_t WireCode(int16_t sample) {
  const uint8_t code = LinearToAlaw(sample);
  return code == 0xFF ? 0xFE : code;
}

}  // namespace

VaStreamGenerator::VaStreamGenerator(LineSchedule schedule, const GeneratorOptions& options)
    : schedule_(std::move(schedule)), options_(options) {
  frames_ =
      options.durationFrames ? options.durationFrames : schedule_.endFrame() + 2 * kFramesPerSecond;
}

void VaStreamGenerator::PairAt(int line, uint64_t frame, uint8_t* first, uint8_t* second) const {
  const LineSchedule::Call* call = schedule_.At(line, frame);
  if (!call) {
    *first = options_.idleFirst;
    *second = options_.idleSecond;
    return;
  }
  int16_t a, b;
  call->audio.SampleAt(frame - call->startFrame, &a, &b);
  *first = WireCode(a);
  *second = WireCode(b);
}

void VaStreamGenerator::BuildFrame(uint64_t frame) {
  frame_[0] = frame_[1] = 0xFF;
  frame_[2] = frame_[3] = 0;
  for (int line = 1; line <= kLines; ++line)
    PairAt(line, frame, &frame_[4 + 2 * (line - 1)], &frame_[5 + 2 * (line - 1)]);
  builtFrame_ = frame;
}

size_t VaStreamGenerator::Read(uint8_t* out, size_t length) {
  size_t done = 0;
  while (done < length && position_ < totalBytes()) {
    const uint64_t frame = position_ / kFrameBytes;
    const size_t offset = position_ % kFrameBytes;
    if (builtFrame_ != frame) BuildFrame(frame);
    const size_t n = std::min(length - done, kFrameBytes - offset);
    std::memcpy(out + done, frame_.data() + offset, n);
    done += n;
    position_ += n;
  }
  return done;
}

std::vector<uint8_t> VaStreamGenerator::LineBytes(int line, uint64_t firstFrame,
                                                  uint64_t frames) const {
  std::vector<uint8_t> bytes(2 * frames);
  for (uint64_t i = 0; i < frames; ++i)
    PairAt(line, firstFrame + i, &bytes[2 * i], &bytes[2 * i + 1]);
  return bytes;
}

}  // namespace sn::tools
