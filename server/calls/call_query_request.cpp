#include "server/calls/call_query_request.h"

#include <initializer_list>

#include "common/text/number_list.h"

namespace sn::server {

namespace {

bool DigitsAt(const std::string& text, std::initializer_list<size_t> positions) {
  for (size_t at : positions)
    if (at >= text.size() || text[at] < '0' || text[at] > '9') return false;
  return true;
}

// "dd.mm.yyyy" -> "yyyymmdd".
std::optional<std::string> DateDigits(const std::string& date) {
  if (!DigitsAt(date, {0, 1, 3, 4, 6, 7, 8, 9})) return std::nullopt;
  return date.substr(6, 4) + date.substr(3, 2) + date.substr(0, 2);
}

// "hh:mm:ss" rebuilt from its three digit pairs.
std::optional<std::string> TimeOfDay(const std::string& time) {
  if (!DigitsAt(time, {0, 1, 3, 4, 6, 7})) return std::nullopt;
  return time.substr(0, 2) + ":" + time.substr(3, 2) + ":" + time.substr(6, 2);
}

}  // namespace

std::optional<CallQuery> ParseCallQuery(const QueryCallsRequest& request) {
  const auto dateFrom = DateDigits(request.dateFrom);
  const auto timeFrom = TimeOfDay(request.timeFrom);
  const auto dateTo = DateDigits(request.dateTo);
  const auto timeTo = TimeOfDay(request.timeTo);
  if (!dateFrom || !timeFrom || !dateTo || !timeTo) return std::nullopt;

  CallQuery query;
  query.request = request;
  query.period.dateFrom = *dateFrom;
  query.period.timeFrom = *timeFrom;
  query.period.dateTo = *dateTo;
  query.period.timeTo = *timeTo;
  query.period.byLines = request.byLines == "1";
  if (query.period.byLines) query.period.lines = ParseNumberList(request.lines);
  query.byExt = request.byExt != "0";
  for (std::string& ext : ParseNumberList(request.exts)) query.exts.insert(std::move(ext));
  return query;
}

}  // namespace sn::server
