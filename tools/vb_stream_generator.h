#pragma once
#include "tools/frame_stream_generator.h"
#include "tools/line_schedule.h"

namespace sn::tools {

// The VB stream: one frame per 256 sample periods (32 ms): the marker 0xFE, the line-state
// byte (bit i: line i+1 active) and 256 cycles of one 8-bit unsigned sample per active line,
// the highest line first. A line is active in a frame when a call covers the frame's first
// sample period; it sends the call's two directions mixed, and silence (0x80) where the call
// has ended within the frame. A sample of 0xFE would read as a marker, so the recorder sends
// 0xFD instead.
class VbStreamGenerator : public FrameStreamGenerator {
 public:
  static constexpr int kLines = 4;
  static constexpr uint64_t kFrameCycles = 256;
  static constexpr uint8_t kMarker = 0xFE;
  static constexpr uint8_t kSilence = 0x80;
  static constexpr std::chrono::microseconds kFrameTime{32000};

  VbStreamGenerator(LineSchedule schedule, const GeneratorOptions& options);

  Family family() const override { return Family::kVB; }
  // With all four lines active: 1026 bytes per 32 ms.
  uint64_t bytesPerSecond() const override {
    return (2 + kLines * kFrameCycles) * kFramesPerSecond / kFrameCycles;
  }
  std::chrono::microseconds TimeOfByte(uint64_t offset) const override;
  uint64_t BytesBefore(std::chrono::microseconds time) const override;
  std::vector<uint8_t> LineBytes(int line, uint64_t firstFrame, uint64_t frames) const override;

  // The line-state byte of wire frame `k`.
  uint8_t StateOf(uint64_t k) const;

 private:
  void BuildFrame(uint64_t k, std::vector<uint8_t>& out) const override;
  uint8_t SampleAt(int line, uint64_t frame) const;

  LineSchedule schedule_;
  std::vector<uint64_t> frameStarts_;  // byte offset of each wire frame, and the total last
};

}  // namespace sn::tools
