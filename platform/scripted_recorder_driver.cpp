#include "platform/scripted_recorder_driver.h"

#include <algorithm>
#include <cstring>

namespace sn {

struct ScriptedRecorderDriver::State {
  explicit State(Clock* c) : clock(c) {}

  struct PerSerial {
    ScriptedPortLog log;
    int failOpens = 0;
    bool failConfiguration = false;
    bool failClose = false;
    std::deque<ScriptedRead> reads;
  };

  Clock* clock;
  mutable std::mutex mu;
  std::vector<std::string> serials;
  std::deque<std::vector<std::string>> scans;
  int scanCount = 0;
  std::map<std::string, PerSerial> perSerial;
};

namespace {

class ScriptedPort : public RecorderPort {
 public:
  ScriptedPort(std::shared_ptr<ScriptedRecorderDriver::State> state, std::string serial)
      : state_(std::move(state)), serial_(std::move(serial)) {}

  bool SetTimeouts(int readMs, int writeMs) override {
    std::lock_guard lock(state_->mu);
    auto& s = state_->perSerial[serial_];
    s.log.readTimeoutMs = readMs;
    s.log.writeTimeoutMs = writeMs;
    readTimeoutMs_ = readMs;
    return !s.failConfiguration;
  }

  bool SetDataCharacteristics(int dataBits, int stopBits, int parity) override {
    std::lock_guard lock(state_->mu);
    auto& s = state_->perSerial[serial_];
    s.log.dataBits = dataBits;
    s.log.stopBits = stopBits;
    s.log.parity = parity;
    return !s.failConfiguration;
  }

  bool SetBaudRate(int baud) override {
    std::lock_guard lock(state_->mu);
    auto& s = state_->perSerial[serial_];
    s.log.baud = baud;
    return !s.failConfiguration;
  }

  ReadResult Read(uint8_t* buffer, size_t length) override {
    bool timedOut = false;
    ReadResult result;
    {
      std::lock_guard lock(state_->mu);
      auto& s = state_->perSerial[serial_];
      ++s.log.reads;
      if (closed_) return {kReadOtherError, 0};
      if (s.reads.empty()) {
        timedOut = true;
      } else {
        ScriptedRead& next = s.reads.front();
        if (next.status != kReadOk) {
          result.status = next.status;
          s.reads.pop_front();
        } else if (next.bytes.empty()) {
          timedOut = true;
          s.reads.pop_front();
        } else {
          // A chunk longer than the buffer is delivered over several reads.
          result.bytes = std::min(length, next.bytes.size());
          std::memcpy(buffer, next.bytes.data(), result.bytes);
          next.bytes.erase(0, result.bytes);
          if (next.bytes.empty()) s.reads.pop_front();
        }
      }
    }
    if (timedOut && state_->clock != nullptr && readTimeoutMs_ > 0)
      state_->clock->SleepFor(Clock::Duration{readTimeoutMs_});
    return result;
  }

  bool Reset() override {
    std::lock_guard lock(state_->mu);
    ++state_->perSerial[serial_].log.resets;
    return true;
  }

  bool Close() override {
    std::lock_guard lock(state_->mu);
    auto& s = state_->perSerial[serial_];
    ++s.log.closes;
    closed_ = true;
    return !s.failClose;
  }

 private:
  std::shared_ptr<ScriptedRecorderDriver::State> state_;
  std::string serial_;
  int readTimeoutMs_ = 0;
  bool closed_ = false;
};

}  // namespace

ScriptedRecorderDriver::ScriptedRecorderDriver(Clock* clock)
    : state_(std::make_shared<State>(clock)) {}

ScriptedRecorderDriver::~ScriptedRecorderDriver() = default;

void ScriptedRecorderDriver::SetSerials(std::vector<std::string> serials) {
  std::lock_guard lock(state_->mu);
  state_->scans.clear();
  state_->serials = std::move(serials);
}

void ScriptedRecorderDriver::QueueScans(std::vector<std::vector<std::string>> scans) {
  std::lock_guard lock(state_->mu);
  for (auto& s : scans) state_->scans.push_back(std::move(s));
}

void ScriptedRecorderDriver::FailOpens(const std::string& serial, int count) {
  std::lock_guard lock(state_->mu);
  state_->perSerial[serial].failOpens = count;
}

void ScriptedRecorderDriver::FailConfiguration(const std::string& serial, bool fail) {
  std::lock_guard lock(state_->mu);
  state_->perSerial[serial].failConfiguration = fail;
}

void ScriptedRecorderDriver::QueueReads(const std::string& serial,
                                        std::vector<ScriptedRead> reads) {
  std::lock_guard lock(state_->mu);
  auto& queue = state_->perSerial[serial].reads;
  for (auto& r : reads) queue.push_back(std::move(r));
}

void ScriptedRecorderDriver::FailCloses(const std::string& serial, bool fail) {
  std::lock_guard lock(state_->mu);
  state_->perSerial[serial].failClose = fail;
}

ScriptedPortLog ScriptedRecorderDriver::Log(const std::string& serial) const {
  std::lock_guard lock(state_->mu);
  auto it = state_->perSerial.find(serial);
  return it == state_->perSerial.end() ? ScriptedPortLog{} : it->second.log;
}

int ScriptedRecorderDriver::Scans() const {
  std::lock_guard lock(state_->mu);
  return state_->scanCount;
}

size_t ScriptedRecorderDriver::PendingReads(const std::string& serial) const {
  std::lock_guard lock(state_->mu);
  auto it = state_->perSerial.find(serial);
  return it == state_->perSerial.end() ? 0 : it->second.reads.size();
}

std::vector<std::string> ScriptedRecorderDriver::ListSerials() {
  std::lock_guard lock(state_->mu);
  ++state_->scanCount;
  if (!state_->scans.empty()) {
    state_->serials = std::move(state_->scans.front());
    state_->scans.pop_front();
  }
  return state_->serials;
}

std::unique_ptr<RecorderPort> ScriptedRecorderDriver::OpenBySerial(const std::string& serial) {
  std::lock_guard lock(state_->mu);
  auto& s = state_->perSerial[serial];
  const bool attached =
      std::find(state_->serials.begin(), state_->serials.end(), serial) != state_->serials.end();
  if (!attached || s.failOpens > 0) {
    if (s.failOpens > 0) --s.failOpens;
    ++s.log.failedOpens;
    return nullptr;
  }
  ++s.log.opens;
  return std::make_unique<ScriptedPort>(state_, serial);
}

}  // namespace sn
