#pragma once
#include <map>
#include <string>
#include <vector>

namespace sn::test {

// What a test reads back of an .xlsx file: a zip whose first worksheet holds the cells.
struct XlsxSheet {
  bool valid = false;  // a zip with xl/worksheets/sheet1.xml
  // Cell texts by row and column from 0, shared strings resolved; rows without cells and
  // cells without a value are empty texts.
  std::vector<std::vector<std::string>> cells;
  std::map<int, double> widths;  // column from 0 to its width as written
};

// Reads the file with `unzip -p` (members sheet1.xml and sharedStrings.xml).
XlsxSheet ReadXlsxSheet(const std::string& path);

}  // namespace sn::test
