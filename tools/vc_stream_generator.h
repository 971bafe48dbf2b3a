#pragma once
#include "tools/alaw_stream_generator.h"

namespace sn::tools {

// The VC stream: per sample period four row frames of 6 bytes, rows 1 to 4 in turn: the
// marker 0xFF, the row byte 0..3, then the row's lines 2r+1 and 2r+2, each an A-law pair
// (stream A, stream B). Idle lines send exact A-law silence 0xD5 on both streams; a data
// code 0xFF is sent as 0xFE, as on VA.
class VcStreamGenerator : public AlawStreamGenerator {
 public:
  static constexpr int kLines = 8;
  static constexpr int kRows = 4;
  static constexpr size_t kRowFrameBytes = 6;
  static constexpr size_t kFrameBytes = kRows * kRowFrameBytes;
  static constexpr uint8_t kSilence = 0xD5;

  VcStreamGenerator(LineSchedule schedule, const GeneratorOptions& options);

  Family family() const override { return Family::kVC; }
  uint64_t bytesPerSecond() const override { return kFrameBytes * kFramesPerSecond; }

 private:
  void BuildFrame(uint64_t frame, std::vector<uint8_t>& out) const override;
};

}  // namespace sn::tools
