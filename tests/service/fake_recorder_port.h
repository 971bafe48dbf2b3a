#pragma once
#include <cstring>
#include <functional>
#include <vector>

#include "platform/clock.h"
#include "platform/recorder_driver.h"

namespace sn::test {

// A recorder port for reader tests: every read asks `source`, and the fake clock moves as a
// real stream would (1 ms per `bytesPerMs` bytes; the default is the VA rate).
class FakeRecorderPort : public RecorderPort {
 public:
  using Source = std::function<ReadResult(uint8_t* buffer, size_t length)>;
  FakeRecorderPort(Source source, FakeClock& clock, size_t bytesPerMs = 512)
      : source_(std::move(source)), clock_(clock), bytesPerMs_(bytesPerMs) {}

  bool SetTimeouts(int, int) override { return true; }
  bool SetDataCharacteristics(int, int, int) override { return true; }
  bool SetBaudRate(int) override { return true; }
  ReadResult Read(uint8_t* buffer, size_t length) override {
    const ReadResult r = source_(buffer, length);
    bytes_ += r.bytes;
    if (bytes_ >= bytesPerMs_) {
      clock_.Advance(std::chrono::milliseconds(bytes_ / bytesPerMs_));
      bytes_ %= bytesPerMs_;
    }
    return r;
  }
  bool Reset() override {
    ++resets;
    return true;
  }
  bool Close() override {
    ++closes;
    return closeSucceeds;
  }

  int resets = 0;
  int closes = 0;
  bool closeSucceeds = true;

 private:
  Source source_;
  FakeClock& clock_;
  size_t bytesPerMs_;
  size_t bytes_ = 0;
};

}  // namespace sn::test
