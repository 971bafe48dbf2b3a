/*
 * Tests the condition before the clock, pausing 2 ms between tries, so even a zero bound gives it
 * one try.
 */
#include "support/wait_until.h"

#include <thread>

namespace sn::test {

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds bound) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds{2});
  }
}

}  // namespace sn::test
