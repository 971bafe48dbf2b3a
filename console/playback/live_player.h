#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

#include "console/devices/line_model.h"
#include "console/playback/audio_out.h"

namespace sn::console {

// Live listening of one line: the "e" stream's one-second blocks played through AudioOut.
// VB blocks are 8000 bytes of 8-bit mono PCM; VA and VC blocks 16000 bytes of stereo A-law,
// decoded to 32000 bytes of 16-bit stereo. At most two blocks wait for the device. The event
// `ev` is set while no run is ending, so a new listen waits for the previous run's device.
class LivePlayer {
 public:
  // Reads exactly n bytes into the buffer; false when the stream ended or failed.
  using BlockReader = std::function<bool(char* buffer, size_t n)>;

  explicit LivePlayer(AudioOut& out,
                      std::chrono::milliseconds openTimeout = std::chrono::seconds(3));
  ~LivePlayer();

  // GUI thread: waits up to `previous` for the last run to end, then listens to `family`.
  void Start(Family family, std::chrono::milliseconds previous = std::chrono::seconds(3));
  // GUI thread: no more blocks are played; the queued one is dropped and the device reset.
  void Stop();
  bool listening() const { return listening_; }

  // Listener thread, for "e": plays until Stop, the stream's end or a failed read. Always
  // releases the device and sets `ev` at its end.
  void Run(const BlockReader& read);
  // Ends waiting runs for good (the program is closing).
  void Terminate();

  // `ev`: true once no run is ending (within `bound`).
  bool WaitEnded(std::chrono::milliseconds bound);
  // Called on the run's thread when the device does not open; blocks are then read and
  // dropped.
  std::function<void()> onOpenFailed;

  static constexpr size_t kMaxQueued = 2;

 private:
  bool Push(std::string block);
  void Feed();

  AudioOut& out_;
  std::chrono::milliseconds openTimeout_;
  std::atomic<bool> listening_{false};
  std::atomic<bool> terminating_{false};
  std::atomic<Family> family_{Family::kVb};
  std::mutex runMu_;  // one run at a time owns the device

  std::mutex mu_;
  std::condition_variable changed_;
  std::deque<std::string> queue_;
  bool feeding_ = false;
  bool runEnded_ = false;
  bool ev_ = true;
};

// A block of the stream as PCM for the device.
std::string DecodeLiveBlock(Family family, std::string_view block);
AudioOutFormat LiveFormatOf(Family family);

}  // namespace sn::console
