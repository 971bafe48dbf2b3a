#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "reader_rig.h"
#include "service/va_reader.h"

namespace sn::test {

inline constexpr const char* kSerial = "ZOVRAK_VA100001";

// A VA stream for a test: `frames` good frames whose line pairs come from `pair`, reads at
// given indices replaced by other results (empty reads, failures), then `end` for ever.
struct VaStreamPlan {
  std::function<std::pair<uint8_t, uint8_t>(uint64_t frame, int line)> pair;
  uint64_t frames = 0;
  std::map<uint64_t, ReadResult> specials;  // by read index, 0-based
  ReadResult end{kReadIoError, 0};
  std::function<void(uint64_t readIndex)> onRead;  // called before each read is answered
};

// A manager folder with "TempData" and a "VA" table whose slot 1 holds the recorder.
class VaReaderTest : public ::testing::Test, public ReaderRig {
 protected:
  static constexpr uint8_t kIdleA = 0x55, kIdleB = 0xD5;

  VaReaderTest() : ReaderRig(Family::kVA) {}

  void SetIdlePair(uint8_t a, uint8_t b) {
    Poke(kSlot, 21, std::string(1, char(a)));
    Poke(kSlot, 23, std::string(1, char(b)));
  }

  // Builds the reader over the plan and runs it on this thread until it ends.
  void RunReader(VaStreamPlan plan, std::stop_source* stop = nullptr) {
    RunOn(
        [plan = std::move(plan), frame = uint64_t{0}, read = uint64_t{0}](
            uint8_t* buffer, size_t length) mutable -> ReadResult {
          const uint64_t index = read++;
          if (plan.onRead) plan.onRead(index);
          if (auto it = plan.specials.find(index); it != plan.specials.end()) return it->second;
          if (frame >= plan.frames || length < 64) return plan.end;
          buffer[0] = buffer[1] = 0xFF;
          buffer[2] = buffer[3] = 0;
          for (int n = 1; n <= 30; ++n) {
            const auto [a, b] = plan.pair(frame, n);
            buffer[4 + 2 * (n - 1)] = a;
            buffer[5 + 2 * (n - 1)] = b;
          }
          ++frame;
          return ReadResult{kReadOk, 64};
        },
        stop);
  }
  // Ends the reader (also one a test built itself) so that every hand-over has finished.
  void FinishReader() override {
    reader.reset();
    ReaderRig::FinishReader();
  }

  std::unique_ptr<service::VaReader> reader;  // for tests that build their own
};

}  // namespace sn::test
