#pragma once
#include "tools/alaw_stream_generator.h"

namespace sn::tools {

// The VA stream: one 64-byte frame per sample period: 0xFF 0xFF, two bytes the reader skips
// (sent as 0), then the 30 lines' pairs. Idle lines carry the idle pair; calls their audio in
// A-law. A data byte of 0xFF would read as a marker and cost the frame, so the recorder sends
// the neighbouring code 0xFE instead.
class VaStreamGenerator : public AlawStreamGenerator {
 public:
  static constexpr int kLines = 30;
  static constexpr size_t kFrameBytes = 64;

  VaStreamGenerator(LineSchedule schedule, const GeneratorOptions& options);

  Family family() const override { return Family::kVA; }
  uint64_t bytesPerSecond() const override { return kFrameBytes * kFramesPerSecond; }

 private:
  void BuildFrame(uint64_t frame, std::vector<uint8_t>& out) const override;
};

}  // namespace sn::tools
