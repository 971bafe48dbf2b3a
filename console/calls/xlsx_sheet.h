#pragma once
#include <string>
#include <vector>

namespace sn::console {

// One worksheet as the export writes it: a header row, then the data rows, each cell text.
struct SheetContent {
  std::vector<std::string> headers;  // row 1
  std::vector<double> widths;        // per column, in characters
  std::vector<std::vector<std::string>> rows;
  bool operator==(const SheetContent&) const = default;
};

// Writes `sheet` as the only worksheet of a new .xlsx workbook at `path`: every cell text
// (UTF-8) in text format, left aligned, the columns as wide as given. Empty on success,
// else why; a workbook that failed part way is removed.
std::string WriteXlsxSheet(const std::string& path, const SheetContent& sheet);

}  // namespace sn::console
