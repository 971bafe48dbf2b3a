#include "console/calls/xlsx_sheet.h"

#include <xlsxwriter.h>

#include <cstdio>

namespace sn::console {

std::string WriteXlsxSheet(const std::string& path, const SheetContent& sheet) {
  lxw_workbook* workbook = workbook_new(path.c_str());
  if (workbook == nullptr) return "the workbook cannot be created";
  lxw_worksheet* ws = workbook_add_worksheet(workbook, nullptr);
  lxw_format* text = workbook_add_format(workbook);
  lxw_error failed =
      ws == nullptr || text == nullptr ? LXW_ERROR_MEMORY_MALLOC_FAILED : LXW_NO_ERROR;
  if (failed == LXW_NO_ERROR) {
    format_set_align(text, LXW_ALIGN_LEFT);
    format_set_num_format(text, "@");
  }
  // Whole columns first, so that cells left empty are text too.
  for (size_t c = 0; failed == LXW_NO_ERROR && c < sheet.widths.size(); ++c)
    failed = worksheet_set_column(ws, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c),
                                  sheet.widths[c], text);
  for (size_t c = 0; failed == LXW_NO_ERROR && c < sheet.headers.size(); ++c)
    failed =
        worksheet_write_string(ws, 0, static_cast<lxw_col_t>(c), sheet.headers[c].c_str(), text);
  for (size_t r = 0; failed == LXW_NO_ERROR && r < sheet.rows.size(); ++r)
    for (size_t c = 0; failed == LXW_NO_ERROR && c < sheet.rows[r].size(); ++c)
      failed = worksheet_write_string(ws, static_cast<lxw_row_t>(r + 1), static_cast<lxw_col_t>(c),
                                      sheet.rows[r][c].c_str(), text);
  const lxw_error closed = workbook_close(workbook);  // frees the workbook in every case
  if (failed == LXW_NO_ERROR) failed = closed;
  if (failed == LXW_NO_ERROR) return {};
  std::remove(path.c_str());
  return lxw_strerror(failed);
}

}  // namespace sn::console
