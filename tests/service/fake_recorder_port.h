#pragma once
#include <cstring>
#include <functional>
#include <vector>

#include "platform/clock.h"
#include "platform/recorder_driver.h"

namespace sn::test {

// A recorder port for reader tests: every read asks `source`, and the fake clock moves as a
// real stream would (1 ms per 512 bytes, the VA rate).
class FakeRecorderPort : public RecorderPort {
 public:
  using Source = std::function<ReadResult(uint8_t* buffer, size_t length)>;
  FakeRecorderPort(Source source, FakeClock& clock) : source_(std::move(source)), clock_(clock) {}

  bool SetTimeouts(int, int) override { return true; }
  bool SetDataCharacteristics(int, int, int) override { return true; }
  bool SetBaudRate(int) override { return true; }
  ReadResult Read(uint8_t* buffer, size_t length) override {
    const ReadResult r = source_(buffer, length);
    bytes_ += r.bytes;
    if (bytes_ >= 512) {
      clock_.Advance(std::chrono::milliseconds(bytes_ / 512));
      bytes_ %= 512;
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
  size_t bytes_ = 0;
};

}  // namespace sn::test
