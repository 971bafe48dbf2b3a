#include "server/calls/call_statistics.h"

#include <algorithm>
#include <map>

#include "common/protocol/message_codec.h"
#include "common/text/outside_text.h"
#include "common/text/seconds_to_time_text.h"
#include "server/calls/call_list_walk.h"
#include "server/calls/requester.h"
#include "server/calls/stored_call_access.h"
#include "server/requests/request_failure.h"

namespace sn::server {
namespace {

constexpr const char* kIncoming = "incoming";

struct Sums {
  int64_t count = 0;
  int64_t seconds = 0;
  void Add(int64_t s) {
    ++count;
    seconds += s;
  }
};

struct GroupSums {
  Sums incoming, other, all;
};

std::optional<std::string> DayDigits(const std::string& date) {
  if (date.size() != 10) return std::nullopt;
  const std::string digits = date.substr(6, 4) + date.substr(3, 2) + date.substr(0, 2);
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  return digits;
}

bool IsBlank(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == ' '; });
}

int32_t Clamped(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, 0, INT32_MAX));
}

std::string TimeOf(const Sums& s) {
  return SecondsToTimeText(Clamped(s.seconds), ":");
}

}  // namespace

std::optional<StatisticsPeriod> StatisticsPeriodOf(const StatisticsRequest& request) {
  const std::optional<std::string> from = DayDigits(request.dateFrom);
  const std::optional<std::string> to = DayDigits(request.dateTo);
  if (!from || !to || *from > *to) return std::nullopt;
  return StatisticsPeriod{*from, *to};
}

StatisticsReply CountStatistics(Database& db, const StatisticsPeriod& period, bool perExtension,
                                const CallScope& scope) {
  StatisticsReply reply;
  if (scope.seesNothing) return reply;
  Transaction snapshot(db, Transaction::Kind::kRead);
  Statement rows =
      db.Prepare("SELECT EXT, CO, NUMBER, LENGTH FROM calls WHERE DATE BETWEEN ?1 AND ?2");
  rows.BindText(1, period.dateFrom).BindText(2, period.dateTo);
  std::map<std::string, GroupSums> groups;
  while (rows.Step()) {
    const std::string ext = rows.ColumnText(0);
    if (IsBlank(ext) || !scope.SeesExtension(ext)) continue;
    const std::string length = rows.ColumnText(3);
    const std::optional<int64_t> seconds = TimeTextToSeconds(length);
    if (!seconds)
      throw BadCallRow("calls row of " + rows.ColumnText(1) + ": LENGTH \"" + length +
                       "\" is no duration");
    GroupSums& g = groups[perExtension ? ext : rows.ColumnText(1)];
    (rows.ColumnText(2) == kIncoming ? g.incoming : g.other).Add(*seconds);
    g.all.Add(*seconds);
  }
  for (const auto& [name, g] : groups)
    reply.rows.push_back({name, Clamped(g.incoming.count), TimeOf(g.incoming),
                          Clamped(g.other.count), TimeOf(g.other), Clamped(g.all.count),
                          TimeOf(g.all)});
  return reply;
}

RequestAction ReadStatistics(RequestContext& request, const CallParts& parts) {
  const Decoded<StatisticsRequest> fields = Receive<StatisticsRequest>(request.connection);
  ThrowUnlessRead(fields);
  return [parts, m = *fields](RequestContext& r) {
    StatisticsReply reply;
    const std::optional<StatisticsPeriod> period = StatisticsPeriodOf(m);
    const std::optional<Requester> requester = CopyRequester(parts.data, parts.consoles, r.peer);
    if (!requester) return;
    if (!period) {
      // The dates are the sender's text: kept to one line of the log.
      parts.common.log.Write("Статистика для " + r.peer + ": неверный период " +
                             BlankControlCharacters(m.dateFrom) + " - " +
                             BlankControlCharacters(m.dateTo));
    } else {
      try {
        Database db = Database::OpenReadOnly(CallsDatabasePath(requester->settings));
        reply = CountStatistics(db, *period, m.perExtension, requester->scope);
      } catch (const std::exception& e) {
        parts.common.log.Write("Статистика для " + r.peer + " не получена: " + e.what());
        reply.rows.clear();
      }
    }
    Send(r.connection, reply);
  };
}

}  // namespace sn::server
