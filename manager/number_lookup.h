#pragma once
#include <string>
#include <vector>

#include "manager/manager_state.h"
#include "platform/clock.h"

namespace sn::manager {

// The look-up of a finished recording's call in the shared call lists.
constexpr int kLookupTries = 12;
constexpr std::chrono::milliseconds kLookupPause{1000};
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

// Up to 12 walks of the lists from the newest entry to the oldest, each under the lists' lock
// and 1000 ms apart, until the main entry is taken. An entry of this line counts when it is
// younger than 10 s at the moment the look-up began, or once a leg has been taken; legs
// (CallIsLeg 1 on a trunk recorder) add their extension and the search goes on. Matching
// entries are removed once something was taken, or on the last walk. A walk whose lock wait
// runs out touches nothing and counts as a try.
FoundCall LookUpCall(CallLists& lists, Clock& clock, const LookupRequest& request);

// The log text of a look-up that found no main entry: stamp, " Нет новой записи с ", label,
// line, ". Есть записи с ", label, ":", the listed lines joined by "," and ended by ".", "\n".
std::string FailedLookupText(CallLists& lists, Clock& clock, const LookupRequest& request);

}  // namespace sn::manager
