#include "console/playback/live_player.h"

#include <thread>

#include "common/audio/audio_g711.h"

namespace sn::console {

AudioOutFormat LiveFormatOf(Family family) {
  if (family == Family::kVb) return {1, 8000, 8};
  return {2, 8000, 16};
}

std::string DecodeLiveBlock(Family family, std::string_view block) {
  if (family == Family::kVb) return std::string(block);
  std::string pcm(block.size() * 2, '\0');
  for (size_t i = 0; i < block.size(); ++i) {
    const auto v = static_cast<uint16_t>(AlawToLinear(static_cast<uint8_t>(block[i])));
    pcm[2 * i] = static_cast<char>(v & 0xFF);  // little-endian, as the device takes it
    pcm[2 * i + 1] = static_cast<char>(v >> 8);
  }
  return pcm;
}

LivePlayer::LivePlayer(AudioOut& out, std::chrono::milliseconds openTimeout)
    : out_(out), openTimeout_(openTimeout) {}

LivePlayer::~LivePlayer() {
  Terminate();
}

void LivePlayer::Start(Family family, std::chrono::milliseconds previous) {
  WaitEnded(previous);
  family_ = family;
  listening_ = true;
}

void LivePlayer::Stop() {
  listening_ = false;
  bool running = false;
  {
    std::lock_guard lock(mu_);
    queue_.clear();  // the block waiting for the device is not played
    running = !ev_;
  }
  changed_.notify_all();
  if (running) out_.Reset();
}

void LivePlayer::Terminate() {
  terminating_ = true;
  Stop();
}

bool LivePlayer::WaitEnded(std::chrono::milliseconds bound) {
  std::unique_lock lock(mu_);
  return changed_.wait_for(lock, bound, [&] { return ev_; });
}

bool LivePlayer::Push(std::string block) {
  std::unique_lock lock(mu_);
  changed_.wait(lock, [&] { return queue_.size() < kMaxQueued || !listening_ || runEnded_; });
  if (!listening_ || runEnded_) return false;
  queue_.push_back(std::move(block));
  changed_.notify_all();
  return true;
}

void LivePlayer::Feed() {
  for (;;) {
    std::string block;
    {
      std::unique_lock lock(mu_);
      changed_.wait(lock, [&] { return !queue_.empty() || runEnded_; });
      if (queue_.empty()) return;
      block = std::move(queue_.front());
      queue_.pop_front();
      changed_.notify_all();
    }
    out_.Write(block);
  }
}

void LivePlayer::Run(const BlockReader& read) {
  std::lock_guard run(runMu_);  // a second run waits until the first released the device
  {
    std::lock_guard lock(mu_);
    ev_ = false;
    runEnded_ = false;
    queue_.clear();
  }
  const Family family = family_;
  const size_t size = family == Family::kVb ? 8000 : 16000;
  const bool open = out_.Open(LiveFormatOf(family), openTimeout_);
  if (!open && onOpenFailed) onOpenFailed();
  std::thread feeder;
  if (open) feeder = std::thread([this] { Feed(); });
  std::string block(size, '\0');
  while (!terminating_) {
    if (!read(block.data(), size)) break;  // the stream ended, also in the middle of a block
    if (!listening_) break;
    if (!open) continue;  // without a device the blocks are read and dropped
    Push(DecodeLiveBlock(family, block));
  }
  {
    std::lock_guard lock(mu_);
    runEnded_ = true;
    queue_.clear();
  }
  changed_.notify_all();
  if (open) {
    out_.Reset();
    feeder.join();
    out_.Close();
  }
  {
    std::lock_guard lock(mu_);
    ev_ = true;
  }
  changed_.notify_all();
}

}  // namespace sn::console
