#pragma once
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/recorder_driver.h"

namespace sn {

// One scripted answer of a read: `bytes` with status kReadOk, a time-out (kReadOk, no bytes),
// or a failure status.
struct ScriptedRead {
  int status = kReadOk;
  std::string bytes;

  static ScriptedRead Data(std::string b) { return {kReadOk, std::move(b)}; }
  static ScriptedRead Timeout() { return {kReadOk, {}}; }
  static ScriptedRead Failure(int status) { return {status, {}}; }
};

// What the ports of one serial were told and asked, for the tests to check.
struct ScriptedPortLog {
  int opens = 0;
  int failedOpens = 0;
  int reads = 0;
  int resets = 0;
  int closes = 0;
  int readTimeoutMs = -1;
  int writeTimeoutMs = -1;
  int dataBits = -1, stopBits = -1, parity = -1;
  int baud = -1;
};

// In-memory recorders for unit tests: the attached list per scan, open failures and read
// results are scripted; every port of a serial reads from that serial's one queue. Safe to use
// from reader threads while the test inspects it.
class ScriptedRecorderDriver : public RecorderDriver {
 public:
  // With a clock, a read that times out sleeps its read time-out on it (as a device would).
  explicit ScriptedRecorderDriver(Clock* clock = nullptr);
  ~ScriptedRecorderDriver() override;

  // The list that every scan sees from now on.
  void SetSerials(std::vector<std::string> serials);
  // Lists for the next scans, one per ListSerials call; after them the last one stays.
  void QueueScans(std::vector<std::vector<std::string>> scans);
  // The next `count` opens of the serial fail.
  void FailOpens(const std::string& serial, int count);
  // A configuration call of the ports of this serial returns false.
  void FailConfiguration(const std::string& serial, bool fail);
  // Appended to the serial's read queue; an empty queue answers with time-outs.
  void QueueReads(const std::string& serial, std::vector<ScriptedRead> reads);
  // Close() of the serial's ports reports failure.
  void FailCloses(const std::string& serial, bool fail);

  ScriptedPortLog Log(const std::string& serial) const;
  int Scans() const;
  size_t PendingReads(const std::string& serial) const;

  std::vector<std::string> ListSerials() override;
  std::unique_ptr<RecorderPort> OpenBySerial(const std::string& serial) override;

  struct State;  // shared with the ports, which may outlive the driver

 private:
  std::shared_ptr<State> state_;
};

}  // namespace sn
