#pragma once
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "service/reader_host.h"

namespace sn::test {

// The discovery's side as a reader sees it: a fixed answer to the look-up, and every call
// noted with the fake time it came at.
class FakeReaderHost : public service::ReaderHost {
 public:
  explicit FakeReaderHost(FakeClock& clock) : clock_(clock) {}
  Presence LookUpPresent(const std::string& serial) override {
    Note("lookup " + serial);
    return presence;
  }
  void SetUsbPortState(const std::string& serial, bool enable) override {
    Note(std::string(enable ? "enable " : "disable ") + serial);
  }
  void ReaderEnded(const std::string& serial) override { Note("ended " + serial); }

  Presence presence = Presence::kAbsent;
  std::vector<std::string> calls;      // in order
  std::vector<long long> callTimesMs;  // fake monotonic time of each

 private:
  void Note(const std::string& what) {
    calls.push_back(what);
    callTimesMs.push_back(
        std::chrono::duration_cast<std::chrono::milliseconds>(clock_.Monotonic().time_since_epoch())
            .count());
  }
  FakeClock& clock_;
};

// The little-endian 32-bit number at `offset` of `bytes`.
inline uint32_t Le32At(const std::string& bytes, size_t offset) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(bytes[offset + i]);
  return v;
}

}  // namespace sn::test
