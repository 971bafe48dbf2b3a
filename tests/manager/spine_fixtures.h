#pragma once
#include <sys/stat.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "common/settings/device_table.h"
#include "common/text/text_codec.h"
#include "manager/manager_state.h"
#include "platform/clock.h"
#include "support/temp_dir.h"

namespace sn::manager::test {

// A manager folder with its spool and empty full-size device tables.
class ManagerRoot {
 public:
  ManagerRoot() {
    managerDir = root / "SNManager";
    ::mkdir(managerDir.c_str(), 0755);
    ::mkdir(spool().c_str(), 0755);
    for (Family f : {Family::kVA, Family::kVB, Family::kVC}) {
      const FamilyInfo& info = InfoOf(f);
      sn::test::WriteWholeFile(table(f), std::string(info.slotLength * info.slots, '\0'));
    }
  }

  std::string spool() const { return managerDir + "/TempData"; }
  std::string table(Family f) const { return managerDir + "/" + InfoOf(f).tableName; }
  std::string log() const { return sn::test::ReadWholeFile(managerDir + "/SNManager.log"); }

  // Bytes at an absolute offset of a table, written by hand from the slot layout.
  void Poke(Family f, size_t at, const std::string& bytes) const {
    std::string whole = sn::test::ReadWholeFile(table(f));
    whole.replace(at, bytes.size(), bytes);
    sn::test::WriteWholeFile(table(f), whole);
  }
  void PutSerial(Family f, int slotIndex, const std::string& serial) const {
    Poke(f, slotIndex * InfoOf(f).slotLength + 5, serial);
  }
  // A 16-byte name field in 1251, blank-padded.
  void PutLineName(Family f, int slotIndex, size_t offsetInSlot, const std::string& utf8) const {
    std::string field = Utf8ToCp1251(utf8);
    field.resize(16, ' ');
    Poke(f, slotIndex * InfoOf(f).slotLength + offsetInSlot, field);
  }

  void PutFile(const std::string& name, const std::string& bytes = std::string(100, 'a')) const {
    sn::test::WriteWholeFile(spool() + "/" + name, bytes);
  }

  sn::test::TempDir root;
  std::string managerDir;
};

// A clock whose timed sleeps last until the test lets one pass (or a stop comes), so that
// periodic work runs exactly when the test says.
class SteppedClock : public Clock {
 public:
  WallTime Now() const override { return base_.Now(); }
  std::chrono::steady_clock::time_point Monotonic() const override { return base_.Monotonic(); }
  void SleepFor(Duration d) override { base_.SleepFor(d); }
  bool SleepFor(Duration d, std::stop_token stop) override {
    std::unique_lock lock(mu_);
    ++sleepers_;
    cv_.notify_all();
    const bool woke = cv_.wait(lock, stop, [this] { return steps_ > 0; });
    --sleepers_;
    if (!woke) return false;
    --steps_;
    base_.Advance(d);  // the sleep has lasted its time
    return true;
  }
  // Waits until someone sleeps, then ends that sleep.
  void Step() {
    WaitUntilAsleep();
    std::lock_guard lock(mu_);
    ++steps_;
    cv_.notify_all();
  }
  // Waits until the sleeper is back asleep: the work after its last sleep is done.
  void WaitUntilAsleep() {
    std::unique_lock lock(mu_);
    cv_.wait(lock, [this] { return sleepers_ > 0 && steps_ == 0; });
  }

 private:
  FakeClock base_;
  std::mutex mu_;
  std::condition_variable_any cv_;
  int sleepers_ = 0;
  int steps_ = 0;
};

}  // namespace sn::manager::test
