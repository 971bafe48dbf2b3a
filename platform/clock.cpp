#include "platform/clock.h"

#include <thread>

namespace sn {
namespace {

class RealClock : public Clock {
 public:
  WallTime Now() const override { return std::chrono::system_clock::now(); }
  std::chrono::steady_clock::time_point Monotonic() const override {
    return std::chrono::steady_clock::now();
  }
  void SleepFor(Duration d) override { std::this_thread::sleep_for(d); }
  bool SleepFor(Duration d, std::stop_token stop) override {
    std::mutex mu;
    std::condition_variable_any cv;
    std::unique_lock lock(mu);
    cv.wait_for(lock, stop, d, [] { return false; });
    return !stop.stop_requested();
  }
};

}  // namespace

Clock& SystemClock() {
  static RealClock clock;
  return clock;
}

FakeClock::FakeClock(WallTime start) : wall_(start) {}

Clock::WallTime FakeClock::Now() const {
  std::lock_guard lock(mu_);
  return wall_;
}

std::chrono::steady_clock::time_point FakeClock::Monotonic() const {
  std::lock_guard lock(mu_);
  return mono_;
}

void FakeClock::SleepFor(Duration d) {
  Advance(d);
  std::this_thread::yield();
}

bool FakeClock::SleepFor(Duration d, std::stop_token stop) {
  if (stop.stop_requested()) return false;
  SleepFor(d);
  return !stop.stop_requested();
}

void FakeClock::Advance(Duration d) {
  std::lock_guard lock(mu_);
  wall_ += d;
  mono_ += d;
}

void FakeClock::Set(WallTime t) {
  std::lock_guard lock(mu_);
  wall_ = t;
}

}  // namespace sn
