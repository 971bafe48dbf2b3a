#pragma once
#include <string>
#include <utility>
#include <vector>

#include "manager/manager_state.h"
#include "platform/clock.h"

namespace sn::manager {

// The look-up of a finished recording's call in the shared call lists.
constexpr int kLookupTries = 12;
constexpr std::chrono::seconds kLookupWindow{10};

struct LookupRequest {
  std::string lineName;            // trimmed
  bool extensionRecorder = false;  // match CallExtensions; otherwise CallTrunks
  std::vector<std::string> hiddenNumbers;
};

struct FoundCall {
  bool mainFound = false;
  std::string number;
  std::string callerId;
  std::vector<std::string> extensions;  // in the order found, hidden ones left out
  std::vector<Clock::WallTime> extensionStamps;
};

// The look-up of one call, made a try at a time, so that the pauses between tries need not
// hold a thread. Each try walks the lists from the newest entry to the oldest under the lists'
// lock. An entry of this line counts when it is younger than 10 s at `begun` (the moment the
// recording was accepted), or once a leg has been taken; legs (CallIsLeg 1 on a trunk
// recorder) add their extension and the search goes on. Matching entries are removed once
// something was taken, or on the last try. A try whose lock wait runs out touches nothing and
// counts as a try.
class NumberLookup {
 public:
  NumberLookup(LookupRequest request, Clock::WallTime begun)
      : request_(std::move(request)), begun_(begun) {}
  // Makes the next try; true when the look-up is over: the main entry was taken, or this was
  // the twelfth try.
  bool Try(CallLists& lists);
  const FoundCall& found() const { return found_; }
  const LookupRequest& request() const { return request_; }
  int tries() const { return tries_; }

 private:
  LookupRequest request_;
  Clock::WallTime begun_;
  FoundCall found_;
  bool legTaken_ = false;
  int tries_ = 0;
};

// The whole look-up on one thread: up to 12 tries, a 1000 ms pause after each one that did
// not take the main entry (the twelfth too).
FoundCall LookUpCall(CallLists& lists, Clock& clock, const LookupRequest& request);

// The log text of a look-up that found no main entry: stamp, " Нет новой записи с ", label,
// line, ". Есть записи с ", label, ":", the listed lines joined by "," and ended by ".", "\n".
std::string FailedLookupText(CallLists& lists, Clock& clock, const LookupRequest& request);

}  // namespace sn::manager
