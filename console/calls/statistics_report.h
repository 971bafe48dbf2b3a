#pragma once
#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "common/protocol/call_requests.h"
#include "console/calls/call_list.h"
#include "console/server_requests.h"
#include "console/session/session.h"

namespace sn::console {

// The statistics report: what the period dialog asks, how the answer fills the call grid's
// seven report columns, and the report's caption.

inline constexpr int kReportColumns = 7;

// What the period dialog holds when OK is pressed.
struct ReportSelection {
  std::string fromDate;  // "dd.mm.yyyy"
  std::string toDate;
  bool perExtension = true;  // kind item 0; item 1 per trunk line
};

StatisticsRequest ReportRequestOf(const ReportSelection& selection);
// "SNConsole - " text 167 " " from " - " to.
std::string ReportCaption(const Session& session, const ReportSelection& selection);
// The header row: "EXT" or "CO", then texts 157 to 162.
std::array<std::string, kReportColumns> ReportHeaders(const Session& session, bool perExtension);
// One grid row per answer row, its seven fields in order; an answer without rows gives one
// empty row.
std::vector<CallRow> ReportRowsOf(const StatisticsReply& reply);

// An answer larger than this is no report of one installation: refused unread.
inline constexpr size_t kMaxReportBytes = size_t{16} << 20;

// The whole "z" exchange on a connection of its own. Throws TcpError or std::runtime_error
// (a broken or oversized answer).
StatisticsReply AskStatistics(const ServerAddress& to, const StatisticsRequest& request);

}  // namespace sn::console
