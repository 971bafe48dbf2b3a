#pragma once
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "common/recording/calls_schema.h"
#include "common/settings/device_table.h"
#include "common/settings/settings_data.h"
#include "manager/manager_app.h"
#include "platform/clock.h"
#include "support/temp_dir.h"

namespace sn::e2e {

// The manager's clock in these runs: time moves only when the test says so or when a retry
// or a look-up pauses (those pauses pass at once; the look-up's one-second pauses also end at
// a stop), while the periodic loops (spool rescans, the watchdog, retention) sleep until the
// program stops, so nothing runs that the test did not ask for. Pauses of one chosen length
// can be held until the test lets each one pass.
class ManualClock : public Clock {
 public:
  WallTime Now() const override { return base_.Now(); }
  std::chrono::steady_clock::time_point Monotonic() const override { return base_.Monotonic(); }
  void SleepFor(Duration d) override;
  bool SleepFor(Duration d, std::stop_token stop) override;
  void Advance(Duration d) { base_.Advance(d); }

  // From now on pauses of exactly `d` wait for ReleaseOne.
  void HoldPausesOf(Duration d);
  // Waits (bounded) until a pause is held; false when none came.
  bool WaitForHeldPause();
  // Lets one held pause pass (its time passes with it).
  void ReleaseOne();
  // Holds no pause any more and lets the held ones pass.
  void StopHolding();

 private:
  FakeClock base_;
  std::mutex mu_;
  std::condition_variable_any cv_;
  std::optional<Duration> held_;
  int waiting_ = 0;
  int released_ = 0;
};

// One named line of a recorder, as the device table gives it.
struct RecorderLine {
  Family family = Family::kVA;
  int slot = 0;
  std::string serial;
  int line = 1;
  std::string name;
  bool toneDialling = true;  // VB only
};

// An install root laid out by the installation tool, with the settings and recorders a test
// chooses.
class InstallRoot {
 public:
  InstallRoot();

  // ROOT/SNManager/data: a new installation's settings (store and "Records.mdb" in
  // SNManager, rows and logging on) changed by `change`.
  void WriteSettings(const std::function<void(SettingsData&)>& change);
  // Enters the recorder and names its line in the family's table; VA gets the idle pair the
  // generator sends, so that the reader switches its calls.
  void PutRecorder(const RecorderLine& line) const;

  // The rows of "calls", in the order they were inserted.
  std::vector<CallRow> CallRows() const;
  // The 200 bytes at the end of the stored file of `row`.
  std::string StoredTrailer(const CallRow& row) const;
  std::string StoredPath(const CallRow& row) const;

  std::string Log() const;
  const std::string& root() const { return dir_.path(); }
  std::string managerDir() const { return dir_ / "SNManager"; }
  std::string serviceDir() const { return dir_ / "SNService"; }
  std::string spool() const { return managerDir() + "/TempData"; }

 private:
  sn::test::TempDir dir_;
};

// SNManager with its real pieces, run in-process on a thread over an install root. The call
// lists its followers fill are reachable, so that a test can wait until a call is known
// before its recording arrives.
class RunningManager {
 public:
  RunningManager(const InstallRoot& root, Clock& clock);
  ~RunningManager();  // stops the program and waits for it

  // Waits (bounded) until the call lists hold an entry for `line` on a trunk (or on an
  // extension, `extensionKey`).
  bool WaitForEntry(const std::string& line, bool extensionKey = false) const;
  // Whether the call lists hold such an entry now.
  bool HasEntry(const std::string& line, bool extensionKey = false) const;
  // Waits (bounded) until "calls" holds `count` rows.
  bool WaitForRows(size_t count) const;
  // Waits (bounded) until the settings the manager works with satisfy `holds`.
  bool WaitForSettings(const std::function<bool(const manager::ManagerSettings&)>& holds) const;
  // Ends the program; its exit status.
  int Stop();

 private:
  const InstallRoot& root_;
  manager::CallLists* lists_ = nullptr;
  manager::SettingsCache* settings_ = nullptr;
  std::stop_source stop_;
  std::future<int> run_;
  bool stopped_ = false;
};

// A trailer's field, 1-based position and width as the trailer lays it out, trimmed of blanks.
std::string TrailerField(const std::string& trailer, size_t position, size_t width);

}  // namespace sn::e2e
