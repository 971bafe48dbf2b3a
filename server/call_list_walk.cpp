#include "server/call_list_walk.h"

#include <algorithm>

#include "common/text/number_list.h"
#include "common/text/seconds_to_time_text.h"

namespace sn::server {

namespace {

int64_t LengthSeconds(const CallRow& row) {
  const std::optional<int64_t> seconds = TimeTextToSeconds(row.length);
  if (!seconds)
    throw BadCallRow("calls row " + row.co + " " + row.date + " " + row.time + ": LENGTH \"" +
                     row.length + "\" is no duration");
  return *seconds;
}

std::string DateText(const std::string& digits) {
  if (digits.size() != 8) return digits;
  return digits.substr(6, 2) + "." + digits.substr(4, 2) + "." + digits.substr(0, 4);
}

}  // namespace

CallListRecord RecordOfRow(const CallRow& row) {
  CallListRecord record;
  record.dateTime = DateText(row.date) + " " + row.time;
  record.line = row.co;
  record.duration = row.length;
  record.number = row.number;
  record.extensions = row.ext;
  record.callerId = row.callerId;
  record.comment = row.comment;
  record.keep = row.notAutoDel == 1;
  record.iext = static_cast<int>(row.iext);
  return record;
}

CallListWalk::PendingLegs* CallListWalk::PendingOf(const std::string& line) {
  for (PendingLegs& legs : pending_)
    if (legs.line == line) return &legs;
  return nullptr;
}

std::optional<CallListRecord> CallListWalk::Single(const CallRow& row) const {
  if (!query_.PassesExtensionFilter(row.ext) || !scope_.SeesExtension(row.ext)) return std::nullopt;
  return RecordOfRow(row);
}

std::optional<CallListRecord> CallListWalk::Row(const CallRow& row) {
  switch (row.iext) {
    case kCallFurtherLeg: {
      const int64_t seconds = LengthSeconds(row);
      if (PendingLegs* legs = PendingOf(row.co)) {
        legs->extensions = row.ext + "," + legs->extensions;
        legs->seconds += seconds;
      } else {
        pending_.push_back({row.co, row.ext, seconds});
      }
      return std::nullopt;
    }
    case kCallFirstRow: {
      PendingLegs* legs = PendingOf(row.co);
      if (!legs) return Single(row);
      const PendingLegs joined{legs->line, row.ext + "," + legs->extensions,
                               legs->seconds + LengthSeconds(row)};
      pending_.erase(pending_.begin() + (legs - pending_.data()));
      const std::vector<std::string> exts = ParseNumberList(joined.extensions);
      const bool passesFilter =
          !query_.byExt || std::any_of(exts.begin(), exts.end(), [&](const std::string& e) {
            return query_.exts.contains(e);
          });
      if (!passesFilter || !scope_.SeesEvery(exts)) return std::nullopt;
      CallListRecord record = RecordOfRow(row);
      record.line = joined.line;
      record.extensions = joined.extensions;
      // Hours past 24 stay: a day-long call must not read as a short one.
      record.duration = SecondsToTimeText(
          static_cast<int32_t>(std::min<int64_t>(joined.seconds, INT32_MAX)), ":");
      return record;
    }
    case kCallLaterPart:
      return Single(row);
    default:
      return std::nullopt;
  }
}

}  // namespace sn::server
