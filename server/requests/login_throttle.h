#pragma once
#include <chrono>
#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <string>

namespace sn::server {

// Slows down password guessing per address: after kFreeFailures failed logins from one
// address within kWindow, each further try of that address waits before it is answered, the
// wait doubling from kFirstDelay up to kLongestDelay. Other addresses are never slowed. An
// episode lasts until kWindow passes without a failure; a correct password does not end it,
// or one account of its own would let a guesser go on at full speed. Times are given by
// the caller, so the rule runs on any clock.
class LoginThrottle {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  using Millis = std::chrono::milliseconds;
  static constexpr size_t kFreeFailures = 5;
  static constexpr Millis kWindow{60000};
  static constexpr Millis kFirstDelay{1000};
  static constexpr Millis kLongestDelay{30000};
  // Above this many addresses with failures, those whose episode is over are forgotten.
  static constexpr size_t kTrackedAddresses = 1024;

  // How long a try of `address` arriving at `now` waits before it is checked and answered.
  Millis DelayFor(const std::string& address, TimePoint now);
  // A refused try; true when it is the first refusal of the address's episode (the one
  // that is logged).
  bool Failed(const std::string& address, TimePoint now);

 private:
  struct Episode {
    std::deque<TimePoint> failures;  // within kWindow of the latest look
    Millis delay{0};                 // the last wait handed out
    bool logged = false;
  };

  // The address's episode with failures older than kWindow dropped; ended when none is left.
  Episode& Current(const std::string& address, TimePoint now);
  void ForgetEnded(TimePoint now);

  std::mutex mu_;
  std::map<std::string, Episode> episodes_;
};

}  // namespace sn::server
