#include "server/calls/call_list_walk.h"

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

}  // namespace

// DATE "yyyymmdd" rewritten "dd.mm.yyyy" (a DATE of another length as it is), one blank, TIME
// as stored.
CallListRecordView CallListWalk::ViewOfRow(const CallRow& row) {
  CallListRecordView view;
  dateTime_.clear();
  if (const std::string& d = row.date; d.size() == 8)
    dateTime_.append(d, 6, 2).append(1, '.').append(d, 4, 2).append(1, '.').append(d, 0, 4);
  else
    dateTime_ += d;
  dateTime_ += ' ';
  dateTime_ += row.time;
  view.dateTime = dateTime_;
  view.line = row.co;
  view.duration = row.length;
  view.number = row.number;
  view.extensions = row.ext;
  view.callerId = row.callerId;
  view.comment = row.comment;
  view.keep = row.notAutoDel == 1;
  view.iext = static_cast<int>(row.iext);
  return view;
}

CallListWalk::PendingLegs* CallListWalk::PendingOf(const std::string& line) {
  for (PendingLegs& legs : pending_)
    if (legs.line == line) return &legs;
  return nullptr;
}

std::optional<CallListRecordView> CallListWalk::Single(const CallRow& row) {
  if (!query_.PassesExtensionFilter(row.ext) || !scope_.SeesExtension(row.ext)) return std::nullopt;
  return ViewOfRow(row);
}

std::optional<CallListRecordView> CallListWalk::Row(const CallRow& row) {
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
      groupedExtensions_ = row.ext + "," + legs->extensions;
      const int64_t seconds = legs->seconds + LengthSeconds(row);
      pending_.erase(pending_.begin() + (legs - pending_.data()));
      const std::vector<std::string> exts = ParseNumberList(groupedExtensions_);
      const bool passesFilter =
          !query_.byExt || std::any_of(exts.begin(), exts.end(), [&](const std::string& e) {
            return query_.exts.contains(e);
          });
      if (!passesFilter || !scope_.SeesEvery(exts)) return std::nullopt;
      // Hours past 24 stay: a day-long call must not read as a short one.
      groupedDuration_ =
          SecondsToTimeText(static_cast<int32_t>(std::min<int64_t>(seconds, INT32_MAX)), ":");
      CallListRecordView record = ViewOfRow(row);  // the legs wait under the row's own line
      record.extensions = groupedExtensions_;
      record.duration = groupedDuration_;
      return record;
    }
    case kCallLaterPart:
      return Single(row);
    default:
      return std::nullopt;
  }
}

}  // namespace sn::server
