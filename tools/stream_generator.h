#pragma once
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/settings/device_table.h"
#include "tools/call_script.h"

namespace sn::tools {

struct GeneratorOptions {
  // The pair an idle VA line sends (neither byte may be 0xFF, the frame marker).
  uint8_t idleFirst = 0x55;
  uint8_t idleSecond = 0xD5;
  // Length of the stream in frames (sample periods); 0: two seconds after the end of the last
  // call.
  uint64_t durationFrames = 0;
};

// The byte stream a recorder of one family sends for a call script, read piece by piece so
// that hour-long streams need no memory.
class StreamGenerator {
 public:
  virtual ~StreamGenerator() = default;
  virtual Family family() const = 0;
  // The family's byte rate on the wire (VA: 64 bytes x 8000 frames; VB: with all four lines
  // active).
  virtual uint64_t bytesPerSecond() const = 0;
  // When the byte at `offset` is due on the wire, from the stream's start. VB frames are as
  // long as their active lines make them but come every 32 ms, so VB tells it by frames.
  virtual std::chrono::microseconds TimeOfByte(uint64_t offset) const {
    return std::chrono::microseconds(offset * 1'000'000 / bytesPerSecond());
  }
  // How many bytes from the stream's start are due before `time`.
  virtual uint64_t BytesBefore(std::chrono::microseconds time) const {
    const auto us = static_cast<uint64_t>(time.count());
    return std::min(totalBytes(), (us * bytesPerSecond() + 999'999) / 1'000'000);
  }
  virtual uint64_t totalBytes() const = 0;
  // The next bytes of the stream; fewer than `length` only at its end, 0 after it.
  virtual size_t Read(uint8_t* out, size_t length) = 0;
  // Back to the first byte (streams played in a loop).
  virtual void Rewind() = 0;
  // What a recording of `line` holds for frames [firstFrame, firstFrame + frames): the bytes
  // the family's reader stores per frame (VA and VC: the line's first byte, then its second
  // byte; VB: its one sample).
  virtual std::vector<uint8_t> LineBytes(int line, uint64_t firstFrame, uint64_t frames) const = 0;
};

// The generator of `family`; nullptr with the reason in *error for a bad script.
std::unique_ptr<StreamGenerator> MakeStreamGenerator(Family family, const CallScript& script,
                                                     const GeneratorOptions& options,
                                                     std::string* error);

}  // namespace sn::tools
