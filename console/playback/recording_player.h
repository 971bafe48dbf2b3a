#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "console/playback/audio_out.h"
#include "console/playback/recording_decoder.h"

namespace sn::console {

// The built-in player's media: one decoded recording played through AudioOut on a thread of
// its own, with the media player's commands. Positions and the length are milliseconds.
// Commands come from one thread (the GUI's); the position may be read from any.
class RecordingPlayer {
 public:
  explicit RecordingPlayer(AudioOut& out,
                           std::chrono::milliseconds openTimeout = std::chrono::seconds(3));
  ~RecordingPlayer();
  RecordingPlayer(const RecordingPlayer&) = delete;
  RecordingPlayer& operator=(const RecordingPlayer&) = delete;

  // Decodes `path` in place of the media held. Empty on success, else why (no media then).
  std::string Open(const std::string& path);
  // Takes recording decoded elsewhere in place of the media held.
  void Load(DecodedRecording media);
  // Stops and drops the media.
  void Close();
  bool isOpen() const { return open_; }

  int64_t LengthMs() const;
  int64_t PositionMs() const;
  bool playing() const { return running_; }
  bool paused() const { return paused_; }

  // Plays from the position; from the start when it stands at the end.
  void Play();
  // Pauses; a second Pause goes on playing.
  void Pause();
  // Stops where it is.
  void Stop();
  // Moves to `ms` (clamped to the recording), going on playing when it was.
  void Seek(int64_t ms);
  // Next and Prev: to the end and to the start; Step and Back: a tenth of the length on.
  void Next();
  void Prev();
  void Step();
  void Back();

  // The device did not open for the last Play; the run ended without sound.
  bool deviceFailed() const { return deviceFailed_; }

  // Frames handed to the device at a time: a tenth of a second.
  static constexpr int kBlocksPerSecond = 10;

 private:
  void Start();  // a run from the position
  void Halt();   // ends the run and waits for it; the position stays
  void Run(std::stop_token stop);
  size_t FrameAt(int64_t ms) const;

  AudioOut& out_;
  std::chrono::milliseconds openTimeout_;
  DecodedRecording media_;
  bool open_ = false;
  bool paused_ = false;
  std::atomic<size_t> frame_{0};
  std::atomic<bool> running_{false};
  std::atomic<bool> deviceFailed_{false};
  std::jthread run_;
};

// Whole seconds as the player shows them: "mm:ss", or "hh:mm:ss" from an hour on.
std::string PlayTimeText(int64_t seconds);

}  // namespace sn::console
