#include "console/calls/statistics_report.h"

namespace sn::console {

StatisticsRequest ReportRequestOf(const ReportSelection& s) {
  return {s.fromDate, s.toDate, s.perExtension};
}

std::string ReportCaption(const Session& session, const ReportSelection& s) {
  return "SNConsole - " + session.Text(167) + " " + s.fromDate + " - " + s.toDate;
}

std::array<std::string, kReportColumns> ReportHeaders(const Session& session, bool perExtension) {
  std::array<std::string, kReportColumns> h;
  h[0] = perExtension ? "EXT" : "CO";
  for (int c = 1; c < kReportColumns; ++c) h[static_cast<size_t>(c)] = session.Text(156 + c);
  return h;
}

std::vector<CallRow> ReportRowsOf(const StatisticsReply& reply) {
  std::vector<CallRow> rows;
  for (const StatisticsRow& r : reply.rows) {
    CallRow row;
    row.cells = {r.name,         std::to_string(r.incomingCount),
                 r.incomingTime, std::to_string(r.outgoingCount),
                 r.outgoingTime, std::to_string(r.totalCount),
                 r.totalTime,    {}};
    rows.push_back(std::move(row));
  }
  if (rows.empty()) rows.emplace_back();
  return rows;
}

StatisticsReply AskStatistics(const ServerAddress& to, const StatisticsRequest& request) {
  return AskServer<StatisticsReply>(to, request, kMaxReportBytes);
}

}  // namespace sn::console
