#pragma once
#include <optional>
#include <string>

#include "common/protocol/call_requests.h"
#include "platform/database.h"
#include "server/calls/call_scope.h"
#include "server/calls/requester.h"
#include "server/requests/dispatcher.h"

namespace sn::server {

// The days of a statistics request as "yyyymmdd"; nullopt when a date is not
// "dd?mm?yyyy" with digits in place, or the period ends before it starts.
struct StatisticsPeriod {
  std::string dateFrom;
  std::string dateTo;
};
std::optional<StatisticsPeriod> StatisticsPeriodOf(const StatisticsRequest& request);

// The rows of "calls" within the period (both days included), grouped per EXT or, for trunk
// lines, per CO of the rows that have an extension; a blank or empty EXT never counts. A
// restricted user's rows are those of its allowed extensions. Groups in text order; time
// sums keep hours of 24 and more. Throws DatabaseError, and BadCallRow for a LENGTH that is
// no duration.
StatisticsReply CountStatistics(Database& db, const StatisticsPeriod& period, bool perExtension,
                                const CallScope& scope);

// "z": answers n and the rows; "0" for a malformed or inverted period, and, logged, for a
// database that fails.
RequestAction ReadStatistics(RequestContext& request, const CallParts& parts);

}  // namespace sn::server
