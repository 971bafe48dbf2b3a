#include "console/calls/new_call_push.h"

#include <algorithm>

#include "common/text/number_list.h"
#include "common/text/trimmed.h"

namespace sn::console {
namespace {

std::string WithColons(std::string t) {
  if (t.size() > 2) t[2] = ':';
  if (t.size() > 5) t[5] = ':';
  return t;
}

bool Contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

}  // namespace

PushedCall PushedCallOf(const NewCallRecordPush& p) {
  const std::string date = p.dateTime.substr(0, 10);
  const std::string time = p.dateTime.size() > 11 ? WithColons(p.dateTime.substr(11, 8)) : "";
  PushedCall call;
  call.row = MakeCallRow(p.lineName, date, time, WithColons(p.duration), p.extensions, p.number,
                         p.callerId, p.partIndex);
  call.recordKey = CallStart(date, time);
  return call;
}

bool PushedCallMatches(const PushedCall& call, const QueryState& q) {
  if (call.recordKey < q.from || call.recordKey > q.to) return false;
  if (q.byLines && !Contains(ParseNumberList(q.linesText), call.row.cells[kColLine])) return false;
  if (!q.byExtensions) return true;
  std::vector<std::string> exts = call.row.trans.extensions;
  if (exts.empty()) exts.push_back({});
  const std::vector<std::string> wanted = ParseNumberList(q.extensionsText);
  const int part = call.row.trans.partIndex;
  if (part != 0) {
    const size_t j = static_cast<size_t>(part - 1);
    return part > 0 && j < exts.size() && Contains(wanted, exts[j]);
  }
  return std::any_of(exts.begin(), exts.end(),
                     [&](const std::string& e) { return Contains(wanted, e); });
}

bool AlreadyShown(const CallList& list, const CallRow& call) {
  const size_t n = std::min<size_t>(list.size(), 6);
  for (size_t i = 0; i < n; ++i) {
    bool same = true;
    for (int c = 0; c < kColComment && same; ++c)
      same = Trimmed(list.row(i).cells[static_cast<size_t>(c)]) ==
             Trimmed(call.cells[static_cast<size_t>(c)]);
    if (same) return true;
  }
  return false;
}

bool AddPushedCall(CallList& list, const QueryState& query, const NewCallRecordPush& push) {
  if (query.pending || list.reportMode) return false;
  PushedCall call = PushedCallOf(push);
  if (AlreadyShown(list, call.row) || !PushedCallMatches(call, query)) return false;
  list.InsertPushed(std::move(call.row));
  return true;
}

}  // namespace sn::console
