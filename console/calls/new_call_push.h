#pragma once
#include <cstdint>

#include "common/protocol/pushes.h"
#include "console/calls/call_list.h"
#include "console/calls/record_requests.h"

namespace sn::console {

// A pushed new call as the call list shows it, with its start as the record key.
struct PushedCall {
  CallRow row;
  int64_t recordKey = -1;  // yyyymmddhhmmss; -1 when the push's date-time is malformed
};

// Date "dd.mm.yyyy" and time "hh:mm:ss" from "dd.mm.yyyy hh mm ss", the duration "hh mm ss"
// with its colons; texts too short keep what they have.
PushedCall PushedCallOf(const NewCallRecordPush& push);

// Whether the call belongs in the open list of `query`: its start within the period, its line
// among the query's lines and one of its extensions (or, for part k of a transferred call,
// extension k) among the query's extensions, each only when the query asked for it.
bool PushedCallMatches(const PushedCall& call, const QueryState& query);

// The list already shows the call: one of its first six rows equals it in the seven columns.
bool AlreadyShown(const CallList& list, const CallRow& call);

// "a" for the open list of `query`: inserted where the list's sort puts it, unless the query
// is still pending, the list shows a report or the call already, or the query would not have
// found it. Whether it went in.
bool AddPushedCall(CallList& list, const QueryState& query, const NewCallRecordPush& push);

}  // namespace sn::console
