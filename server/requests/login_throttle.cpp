/*
 * Keeps the times of recent failures per address and derives the wait from their number. DelayFor
 * is asked before a try is checked, Failed is told of a refusal; both hold the mutex while they
 * use Current, which takes no lock itself.
 */
#include "server/requests/login_throttle.h"

#include <algorithm>

namespace sn::server {

LoginThrottle::Episode& LoginThrottle::Current(const std::string& address, TimePoint now) {
  Episode& e = episodes_[address];
  while (!e.failures.empty() && now - e.failures.front() >= kWindow) e.failures.pop_front();
  // Resets the wait and the logged flag too, so the next failure starts a new episode.
  if (e.failures.empty()) e = Episode{};
  return e;
}

void LoginThrottle::ForgetEnded(TimePoint now) {
  if (episodes_.size() <= kTrackedAddresses) return;
  for (auto it = episodes_.begin(); it != episodes_.end();) {
    const bool ended = it->second.failures.empty() || now - it->second.failures.back() >= kWindow;
    it = ended ? episodes_.erase(it) : std::next(it);
  }
}

LoginThrottle::Millis LoginThrottle::DelayFor(const std::string& address, TimePoint now) {
  std::lock_guard lock(mu_);
  // Looked up first, since Current would create an entry for an address that never failed.
  const auto found = episodes_.find(address);
  if (found == episodes_.end()) return Millis{0};
  Episode& e = Current(address, now);
  if (e.failures.size() < kFreeFailures) return Millis{0};
  // Successive tries wait 1, 2, 4, 8, 16 and then 30 seconds, as 32 is cut to the longest delay.
  e.delay = e.delay == Millis{0} ? kFirstDelay : std::min(e.delay * 2, kLongestDelay);
  return e.delay;
}

bool LoginThrottle::Failed(const std::string& address, TimePoint now) {
  std::lock_guard lock(mu_);
  ForgetEnded(now);
  Episode& e = Current(address, now);
  e.failures.push_back(now);
  // Only the failures within the window count, so the list stays short however fast
  // they come.
  if (e.failures.size() > kFreeFailures) e.failures.pop_front();
  const bool first = !e.logged;
  e.logged = true;
  return first;
}

}  // namespace sn::server
