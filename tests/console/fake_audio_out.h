#pragma once
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "console/playback/audio_out.h"

namespace sn::test {

// An audio device for tests: records what it is given. With `hold` set, each Write waits
// until Reset, the way a device holds a block while it plays.
class FakeAudioOut : public console::AudioOut {
 public:
  bool Open(const console::AudioOutFormat& format, std::chrono::milliseconds) override {
    std::lock_guard lock(mu_);
    formats.push_back(format);
    openedOn = std::this_thread::get_id();
    reset_ = false;
    return opens;
  }
  void Write(std::string_view pcm) override {
    std::unique_lock lock(mu_);
    blocks.emplace_back(pcm);
    changed_.notify_all();
    if (hold) changed_.wait(lock, [&] { return reset_; });
  }
  void Reset() override {
    std::lock_guard lock(mu_);
    reset_ = true;
    ++resets;
    changed_.notify_all();
  }
  void Close() override {
    std::lock_guard lock(mu_);
    ++closes;
  }
  size_t BlockCount() {
    std::lock_guard lock(mu_);
    return blocks.size();
  }
  // Waits (bounded) until the device has been given `n` blocks.
  bool WaitForBlocks(size_t n, std::chrono::milliseconds bound = std::chrono::seconds(15)) {
    std::unique_lock lock(mu_);
    return changed_.wait_for(lock, bound, [&] { return blocks.size() >= n; });
  }
  std::vector<std::string> Blocks() {
    std::lock_guard lock(mu_);
    return blocks;
  }

  bool opens = true;
  bool hold = false;
  std::vector<console::AudioOutFormat> formats;
  std::vector<std::string> blocks;
  int resets = 0;
  int closes = 0;
  std::thread::id openedOn;  // the thread the run opened the device on

 private:
  std::mutex mu_;
  std::condition_variable changed_;
  bool reset_ = false;
};

}  // namespace sn::test
