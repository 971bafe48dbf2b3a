#include "manager/number_lookup.h"

#include <algorithm>

#include "common/text/date_time_text.h"
#include "common/text/outside_text.h"

namespace sn::manager {
namespace {

const std::string& KeyOf(const CallEntry& e, bool extensionRecorder) {
  return extensionRecorder ? e.extension : e.trunk;
}

bool Hidden(const std::vector<std::string>& hidden, const std::string& extension) {
  return std::find(hidden.begin(), hidden.end(), extension) != hidden.end();
}

}  // namespace

bool NumberLookup::Try(CallLists& lists) {
  if (found_.mainFound || tries_ >= kLookupTries) return true;
  const bool lastTry = ++tries_ == kLookupTries;
  CallLists::Guard guard(lists);
  if (guard.locked()) {
    auto& entries = guard.entries();
    for (size_t i = entries.size(); i-- > 0;) {
      const CallEntry& e = entries[i];
      if (KeyOf(e, request_.extensionRecorder) != request_.lineName) continue;
      if (!found_.mainFound && (begun_ - e.stamp < kLookupWindow || legTaken_)) {
        const bool leg = e.isLeg == 1 && !request_.extensionRecorder;
        if (!Hidden(request_.hiddenNumbers, e.extension)) {
          found_.extensions.push_back(e.extension);
          found_.extensionStamps.push_back(e.stamp);
        }
        if (leg) {
          legTaken_ = true;
        } else {
          found_.mainFound = true;
          found_.number = e.number;
          found_.callerId = e.callerId;
        }
      }
      if (lastTry || found_.mainFound || legTaken_) entries.erase(entries.begin() + i);
    }
  }
  return found_.mainFound || lastTry;
}

FoundCall LookUpCall(CallLists& lists, Clock& clock, const LookupRequest& request) {
  NumberLookup lookup(request, clock.Now());
  for (;;) {
    const bool over = lookup.Try(lists);
    if (lookup.found().mainFound) break;
    clock.SleepFor(kLookupPause);
    if (over) break;
  }
  return lookup.found();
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
