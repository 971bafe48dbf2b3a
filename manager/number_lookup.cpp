#include "manager/number_lookup.h"

#include <algorithm>

#include "common/date_time_text.h"
#include "common/outside_text.h"

namespace sn::manager {
namespace {

const std::string& KeyOf(const CallEntry& e, bool extensionRecorder) {
  return extensionRecorder ? e.extension : e.trunk;
}

bool Hidden(const std::vector<std::string>& hidden, const std::string& extension) {
  return std::find(hidden.begin(), hidden.end(), extension) != hidden.end();
}

}  // namespace

FoundCall LookUpCall(CallLists& lists, Clock& clock, const LookupRequest& request) {
  FoundCall found;
  bool legTaken = false;
  const Clock::WallTime now = clock.Now();
  for (int attempt = 1; attempt <= kLookupTries; ++attempt) {
    const bool lastTry = attempt == kLookupTries;
    {
      CallLists::Guard guard(lists);
      if (guard.locked()) {
        auto& entries = guard.entries();
        for (size_t i = entries.size(); i-- > 0;) {
          const CallEntry& e = entries[i];
          if (KeyOf(e, request.extensionRecorder) != request.lineName) continue;
          if (!found.mainFound && (now - e.stamp < kLookupWindow || legTaken)) {
            const bool leg = e.isLeg == 1 && !request.extensionRecorder;
            if (!Hidden(request.hiddenNumbers, e.extension)) {
              found.extensions.push_back(e.extension);
              found.extensionStamps.push_back(e.stamp);
            }
            if (leg) {
              legTaken = true;
            } else {
              found.mainFound = true;
              found.number = e.number;
              found.callerId = e.callerId;
            }
          }
          if (lastTry || found.mainFound || legTaken) entries.erase(entries.begin() + i);
        }
      }
    }
    if (found.mainFound) break;
    clock.SleepFor(kLookupPause);
  }
  return found;
}

std::string FailedLookupText(CallLists& lists, Clock& clock, const LookupRequest& request) {
  const std::string label = request.extensionRecorder ? "EXT" : "CO";
  std::string text = LogStamp(clock.Now()) + " Нет новой записи с " + label + " " +
                     BlankControlCharacters(request.lineName) + ". Есть записи с " + label + ":";
  CallLists::Guard guard(lists);
  if (guard.locked()) {
    const auto& entries = guard.entries();
    for (size_t i = 0; i < entries.size(); ++i) {
      text += BlankControlCharacters(KeyOf(entries[i], request.extensionRecorder));
      text += i + 1 < entries.size() ? "," : ".";
    }
  }
  return text + "\n";
}

}  // namespace sn::manager
