#pragma once
#include <optional>
#include <string>
#include <unordered_set>

#include "common/protocol/call_requests.h"
#include "common/recording/calls_period_query.h"

namespace sn::server {

// A call query "d" as the server works with it, derived once per request.
struct CallQuery {
  QueryCallsRequest request;  // the fields as read; the store scan tests the flags its own way
  CallsPeriod period;         // database mode: dates "yyyymmdd", times "hh:mm:ss", lines
  bool byExt = false;         // only calls of `exts` (byExt other than "0")
  // The requested extensions; membership is exact text equality of whole items.
  std::unordered_set<std::string> exts;

  bool PassesExtensionFilter(const std::string& ext) const { return !byExt || exts.contains(ext); }
};

// The date and time digits are read by position (dates "dd.mm.yyyy", times "hh:mm:ss"); a
// field without digits at those positions gives nullopt and the request gets no answer.
std::optional<CallQuery> ParseCallQuery(const QueryCallsRequest& request);

}  // namespace sn::server
