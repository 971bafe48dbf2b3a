#pragma once
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>

namespace sn {

// Every "now" and every wait of the system goes through a Clock, so that rules counted in
// seconds, minutes and hours can run in milliseconds under a FakeClock in tests.
class Clock {
 public:
  using WallTime = std::chrono::system_clock::time_point;
  using Duration = std::chrono::milliseconds;

  virtual ~Clock() = default;
  // Wall-clock time: file names, log lines, dates of calls.
  virtual WallTime Now() const = 0;
  // Monotonic time for intervals and time-outs.
  virtual std::chrono::steady_clock::time_point Monotonic() const = 0;
  virtual void SleepFor(Duration d) = 0;
  // Sleeps for d or until a stop is requested; false when it was stopped.
  virtual bool SleepFor(Duration d, std::stop_token stop) = 0;
};

// The machine's clock; one shared instance.
Clock& SystemClock();

// A clock that moves only when told to or when someone sleeps on it: a sleep advances the
// time by the slept amount at once, so waits cost no real time.
class FakeClock : public Clock {
 public:
  explicit FakeClock(WallTime start = WallTime{std::chrono::seconds{1767261600}});  // 2026-01-01
  WallTime Now() const override;
  std::chrono::steady_clock::time_point Monotonic() const override;
  void SleepFor(Duration d) override;
  bool SleepFor(Duration d, std::stop_token stop) override;
  void Advance(Duration d);
  void Set(WallTime t);

 private:
  mutable std::mutex mu_;
  WallTime wall_;
  std::chrono::steady_clock::time_point mono_{};
};

}  // namespace sn
