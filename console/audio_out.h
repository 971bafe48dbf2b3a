#pragma once
#include <cstdint>
#include <span>

namespace sn::console {

// Decoded audio as the console plays it: signed 16-bit samples, interleaved channels.
struct PcmFormat {
  int sampleRate = 8000;
  int channels = 1;
  bool operator==(const PcmFormat&) const = default;
};

// Where the console's sound goes: the player of stored recordings and live listening both
// write decoded samples here. One thread uses an object (the one it was opened on).
class AudioOut {
 public:
  virtual ~AudioOut() = default;
  // Opens the output for the format; false when no device takes it.
  virtual bool Open(const PcmFormat& format) = 0;
  // Queues samples (whole frames); never blocks for the device.
  virtual void Write(std::span<const int16_t> samples) = 0;
  virtual void SetPaused(bool paused) = 0;
  // Drops what is queued and closes the output.
  virtual void Stop() = 0;
  // Frames the device has played since Open, for a position display.
  virtual int64_t PlayedFrames() const = 0;
};

}  // namespace sn::console
