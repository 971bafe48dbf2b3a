#pragma once
#include <chrono>
#include <string_view>

namespace sn::console {

// PCM as the live player hands it over.
struct AudioOutFormat {
  int channels = 1;
  int sampleRate = 8000;
  int bitsPerSample = 8;
  bool operator==(const AudioOutFormat&) const = default;
};

// An audio output device. One player uses it from one thread at a time; Reset may come from
// any thread and makes a waiting Write return.
class AudioOut {
 public:
  virtual ~AudioOut() = default;
  // Opens the device with `format`; false when it cannot within `timeout`.
  virtual bool Open(const AudioOutFormat& format, std::chrono::milliseconds timeout) = 0;
  // Plays one block: returns once the device has taken it (or after Reset).
  virtual void Write(std::string_view pcm) = 0;
  // Stops at once and drops what the device holds.
  virtual void Reset() = 0;
  virtual void Close() = 0;
};

}  // namespace sn::console
