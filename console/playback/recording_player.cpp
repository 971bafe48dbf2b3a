#include "console/playback/recording_player.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "common/text/seconds_to_time_text.h"

namespace sn::console {

RecordingPlayer::RecordingPlayer(AudioOut& out, std::chrono::milliseconds openTimeout)
    : out_(out), openTimeout_(openTimeout) {}

RecordingPlayer::~RecordingPlayer() {
  Halt();
  out_.Close();
}

std::string RecordingPlayer::Open(const std::string& path) {
  Close();
  DecodedRecording decoded;
  if (std::string error = DecodeRecordingFile(path, decoded); !error.empty()) return error;
  Load(std::move(decoded));
  return {};
}

void RecordingPlayer::Load(DecodedRecording media) {
  Close();
  media_ = std::move(media);
  open_ = true;
}

void RecordingPlayer::Close() {
  Halt();
  out_.Close();
  media_ = DecodedRecording{};
  open_ = false;
  paused_ = false;
  frame_ = 0;
}

int64_t RecordingPlayer::LengthMs() const {
  return media_.LengthMs();
}

int64_t RecordingPlayer::PositionMs() const {
  const int rate = media_.format.sampleRate;
  return rate > 0 ? static_cast<int64_t>(frame_.load()) * 1000 / rate : 0;
}

size_t RecordingPlayer::FrameAt(int64_t ms) const {
  ms = std::clamp<int64_t>(ms, 0, LengthMs());
  return std::min(static_cast<size_t>(ms * media_.format.sampleRate / 1000), media_.frames());
}

void RecordingPlayer::Play() {
  if (!open_ || running_) return;
  if (frame_ >= media_.frames()) frame_ = 0;
  Start();
}

void RecordingPlayer::Start() {
  Halt();
  paused_ = false;
  deviceFailed_ = false;
  running_ = true;
  run_ = std::jthread([this](std::stop_token stop) { Run(stop); });
}

void RecordingPlayer::Pause() {
  if (running_) {
    Halt();
    paused_ = true;
  } else if (paused_) {
    Start();
  }
}

void RecordingPlayer::Stop() {
  Halt();
  paused_ = false;
}

void RecordingPlayer::Seek(int64_t ms) {
  if (!open_) return;
  const bool wasPlaying = running_;
  Halt();
  frame_ = FrameAt(ms);
  if (wasPlaying) Start();
}

void RecordingPlayer::Next() {
  Seek(LengthMs());
}

void RecordingPlayer::Prev() {
  Seek(0);
}

void RecordingPlayer::Step() {
  Seek(PositionMs() + LengthMs() / 10);
}

void RecordingPlayer::Back() {
  Seek(PositionMs() - LengthMs() / 10);
}

void RecordingPlayer::Halt() {
  if (!run_.joinable()) return;
  run_.request_stop();
  out_.Reset();  // a Write waiting for the device returns
  run_.join();
  running_ = false;
}

void RecordingPlayer::Run(std::stop_token stop) {
  if (!out_.Open(media_.format, openTimeout_)) {
    std::fprintf(stderr, "SNConsole: no audio output for the player\n");
    deviceFailed_ = true;
    running_ = false;
    return;
  }
  const size_t frameBytes = static_cast<size_t>(media_.format.channels) * 2;
  // At least a frame a block: a header's rate below the block rate must still move on.
  const size_t block =
      std::max<size_t>(1, static_cast<size_t>(media_.format.sampleRate / kBlocksPerSecond));
  const size_t total = media_.frames();
  while (!stop.stop_requested()) {
    const size_t at = frame_;
    if (at >= total) break;
    const size_t n = std::min(block, total - at);
    out_.Write(std::string_view(media_.pcm).substr(at * frameBytes, n * frameBytes));
    // A block cut short by a stop is not counted as played.
    if (stop.stop_requested()) break;
    frame_ = at + n;
  }
  // The device keeps what it holds and plays it out; the next command resets it.
  running_ = false;
}

std::string PlayTimeText(int64_t seconds) {
  seconds = std::clamp<int64_t>(seconds, 0, std::numeric_limits<int32_t>::max());
  const std::string text = SecondsToTimeText(static_cast<int32_t>(seconds), ":");
  return text.starts_with("00:") && text.size() == 8 ? text.substr(3) : text;
}

}  // namespace sn::console
