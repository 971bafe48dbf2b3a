#pragma once
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "console/audio_out.h"

namespace sn::test {

// An audio device for tests: records what it is given. With `hold` set, each Write waits
// until Reset, the way a device holds a block while it plays.
class FakeAudioOut : public console::AudioOut {
 public:
  bool Open(const console::AudioOutFormat& format, std::chrono::milliseconds) override {
    std::lock_guard lock(mu_);
    formats.push_back(format);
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

  bool opens = true;
  bool hold = false;
  std::vector<console::AudioOutFormat> formats;
  std::vector<std::string> blocks;
  int resets = 0;
  int closes = 0;

 private:
  std::mutex mu_;
  std::condition_variable changed_;
  bool reset_ = false;
};

}  // namespace sn::test
