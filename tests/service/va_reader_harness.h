#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "fake_recorder_port.h"
#include "service/reader_host.h"
#include "service/va_reader.h"
#include "support/temp_dir.h"

namespace sn::test {

inline constexpr const char* kSerial = "ZOVRAK_VA100001";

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
class VaReaderTest : public ::testing::Test {
 protected:
  static constexpr int kSlot = 1;
  static constexpr uint8_t kIdleA = 0x55, kIdleB = 0xD5;

  VaReaderTest() : host(clock) {
    std::filesystem::create_directory(dir / "TempData");
    std::string table(5 * 2001, '\0');
    WriteWholeFile(dir / "VA", table);
    SetSlot(0, "ZOVRAK_VA100009");  // another recorder before ours
    SetSlot(kSlot, kSerial);
    SetIdlePair(kIdleA, kIdleB);
  }

  void SetSlot(int slot, const std::string& serial) {
    Poke(slot, 3, "+");
    Poke(slot, 5, serial);
    Poke(slot, 25, "-");
    Poke(slot, 44, std::string(1, char(100)));
    Poke(slot, 63, "-");
    for (int n = 1; n <= 30; ++n) Poke(slot, 27 + 19 * (n - 1), std::string(16, ' '));
  }
  void SetIdlePair(uint8_t a, uint8_t b) {
    Poke(kSlot, 21, std::string(1, char(a)));
    Poke(kSlot, 23, std::string(1, char(b)));
  }
  void NameLine(int line, const std::string& name16) {
    std::string field = name16;
    field.resize(16, ' ');
    Poke(kSlot, 27 + 19 * (line - 1), field);
  }
  void Poke(int slot, size_t offset, const std::string& bytes) {
    std::fstream f(dir / "VA", std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(slot * 2001 + offset));
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  std::string Peek(int slot, size_t offset, size_t width) {
    return ReadWholeFile(dir / "VA").substr(slot * 2001 + offset, width);
  }

  // Builds the reader over the plan and runs it on this thread until it ends.
  void RunReader(VaStreamPlan plan, std::stop_source* stop = nullptr) {
    auto source = [plan = std::move(plan), frame = uint64_t{0}, read = uint64_t{0}](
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
    };
    auto port = std::make_unique<FakeRecorderPort>(std::move(source), clock);
    this->port = port.get();
    reader = std::make_unique<service::VaReader>(
        service::ReaderConfig{dir.path(), kSerial, std::move(port), &clock, &host});
    reader->Run(stop ? stop->get_token() : std::stop_token{});
  }
  // Ends the reader so that every hand-over has finished.
  void FinishReader() { reader.reset(); }

  struct Recording {
    std::string name;
    std::string header;
    std::string audio;
  };
  std::vector<Recording> Recordings() {
    FinishReader();
    std::vector<Recording> out;
    for (const std::string& name : ListFolder(dir / "TempData")) {
      const std::string bytes = ReadWholeFile(dir / ("TempData/" + name));
      out.push_back({name, bytes.substr(0, 46), bytes.size() > 46 ? bytes.substr(46) : ""});
    }
    return out;
  }
  int LogCount(const std::string& message) {
    const std::string log = ReadWholeFile(dir / "SNService.log");
    const std::string needle = std::string(kSerial) + " - " + message + "\n";
    int count = 0;
    for (size_t at = log.find(needle); at != std::string::npos; at = log.find(needle, at + 1))
      ++count;
    return count;
  }

  TempDir dir;
  FakeClock clock;
  FakeReaderHost host;
  FakeRecorderPort* port = nullptr;
  std::unique_ptr<service::VaReader> reader;
};

// The little-endian 32-bit number at `offset` of `bytes`.
inline uint32_t Le32At(const std::string& bytes, size_t offset) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(bytes[offset + i]);
  return v;
}

}  // namespace sn::test
