#include "console/calls/sheet_export.h"

#include "console/calls/statistics_report.h"

namespace sn::console {
namespace {

constexpr int kExportedColumns = 7;
constexpr const char* kCallListHeaders[kExportedColumns] = {
    "ЛИНИЯ", "ДАТА", "ВРЕМЯ", "ДЛИННА", "ВН. НОМЕР", "НАБР. НОМЕР", "ОПР. НОМЕР"};
constexpr double kCallListWidths[kExportedColumns] = {7, 10, 10, 10, 13, 15, 14};
constexpr double kReportWidths[kExportedColumns] = {7, 7, 15, 7, 15, 7, 15};
constexpr const char* kExtension = ".xlsx";

}  // namespace

SheetContent SheetOf(const CallList& list, const Session& session) {
  SheetContent sheet;
  if (list.reportMode) {
    for (const std::string& h : ReportHeaders(session, list.reportPerExtension))
      sheet.headers.push_back(h);
    sheet.widths.assign(std::begin(kReportWidths), std::end(kReportWidths));
  } else {
    sheet.headers.assign(std::begin(kCallListHeaders), std::end(kCallListHeaders));
    sheet.widths.assign(std::begin(kCallListWidths), std::end(kCallListWidths));
  }
  for (const CallRow& row : list.rows())
    sheet.rows.emplace_back(row.cells.begin(), row.cells.begin() + kExportedColumns);
  return sheet;
}

std::string SheetFileName(const std::string& chosen) {
  // Exact: "report.XLSX" becomes "report.XLSX.xlsx", as the comparison is byte for byte.
  return chosen.ends_with(kExtension) ? chosen : chosen + kExtension;
}

}  // namespace sn::console
