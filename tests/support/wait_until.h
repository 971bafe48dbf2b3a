#pragma once
#include <chrono>
#include <functional>

namespace sn::test {

// Polls `condition` until it holds or `bound` has passed; for waiting on real child
// processes, where no clock can be injected. Returns whether it held.
bool WaitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds bound = std::chrono::seconds{20});

}  // namespace sn::test
