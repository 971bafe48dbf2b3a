#pragma once
#include <array>

#include "tools/line_schedule.h"
#include "tools/stream_generator.h"

namespace sn::tools {

// The VA stream: one 64-byte frame per sample period: 0xFF 0xFF, two bytes the reader skips
// (sent as 0), then the 30 lines' pairs. Idle lines carry the idle pair; calls their audio in
// A-law. A data byte of 0xFF would read as a marker and cost the frame, so the recorder sends
// the neighbouring code 0xFE instead.
class VaStreamGenerator : public StreamGenerator {
 public:
  static constexpr int kLines = 30;
  static constexpr size_t kFrameBytes = 64;

  VaStreamGenerator(LineSchedule schedule, const GeneratorOptions& options);

  Family family() const override { return Family::kVA; }
  uint64_t bytesPerSecond() const override { return kFrameBytes * kFramesPerSecond; }
  uint64_t totalBytes() const override { return frames_ * kFrameBytes; }
  size_t Read(uint8_t* out, size_t length) override;
  void Rewind() override { position_ = 0; }
  std::vector<uint8_t> LineBytes(int line, uint64_t firstFrame, uint64_t frames) const override;

 private:
  void PairAt(int line, uint64_t frame, uint8_t* first, uint8_t* second) const;
  void BuildFrame(uint64_t frame);

  LineSchedule schedule_;
  GeneratorOptions options_;
  uint64_t frames_;
  uint64_t position_ = 0;  // bytes delivered
  uint64_t builtFrame_ = UINT64_MAX;
  std::array<uint8_t, kFrameBytes> frame_{};
};

}  // namespace sn::tools
