/*
 * Reads the first worksheet of an .xlsx file back into plain texts by unpacking two of its members
 * with the unzip program and streaming through their XML. The shared strings are loaded first,
 * because a cell may hold only an index into them. The sheet is then walked once, each cell
 * element setting the position and kind that the value element after it relies on.
 */
#include "xlsx_reader.h"

#include <QProcess>
#include <QXmlStreamReader>

namespace sn::test {
namespace {

// An empty member counts as a failure, just like a missing one.
bool Unzipped(const std::string& path, const char* member, QByteArray& out) {
  QProcess unzip;
  unzip.start("unzip", {"-p", QString::fromStdString(path), member});
  if (!unzip.waitForFinished(30000) || unzip.exitStatus() != QProcess::NormalExit ||
      unzip.exitCode() != 0)
    return false;
  out = unzip.readAllStandardOutput();
  return !out.isEmpty();
}

// "C12" as column 2, row 11.
void CellPosition(const QString& ref, int& row, int& column) {
  // Letters are digits in base 26 from A = 1: "AB7" gives 1 * 26 + 2 = 28, so column 27, row 6. An
  // empty reference gives -1 for both.
  column = 0;
  int i = 0;
  for (; i < ref.size() && ref[i].isLetter(); ++i)
    column = column * 26 + (ref[i].unicode() - 'A' + 1);
  column -= 1;
  row = ref.mid(i).toInt() - 1;
}

std::vector<std::string> SharedStrings(const QByteArray& xml) {
  std::vector<std::string> strings;
  QXmlStreamReader r(xml);
  while (!r.atEnd()) {
    r.readNext();
    // Each entry is added even if it has no text, to keep later indexes right; several text runs
    // in one entry are joined.
    if (r.isStartElement() && r.name() == u"si") strings.emplace_back();
    if (r.isStartElement() && r.name() == u"t" && !strings.empty())
      strings.back() += r.readElementText().toStdString();
  }
  return strings;
}

}  // namespace

XlsxSheet ReadXlsxSheet(const std::string& path) {
  XlsxSheet sheet;
  QByteArray xml, shared;
  if (!Unzipped(path, "xl/worksheets/sheet1.xml", xml)) return sheet;
  const std::vector<std::string> strings = Unzipped(path, "xl/sharedStrings.xml", shared)
                                               ? SharedStrings(shared)
                                               : std::vector<std::string>{};
  QXmlStreamReader r(xml);
  int row = -1, column = -1;
  bool isShared = false;
  while (!r.atEnd()) {
    r.readNext();
    if (!r.isStartElement()) continue;
    const auto a = r.attributes();
    if (r.name() == u"col") {
      // One element covers a range counted from 1: min 2 and max 4 fill columns 1 to 3.
      for (int c = a.value("min").toInt(); c <= a.value("max").toInt(); ++c)
        sheet.widths[c - 1] = a.value("width").toDouble();
    } else if (r.name() == u"c") {
      CellPosition(a.value("r").toString(), row, column);
      isShared = a.value("t") == u"s";
      // Leaves with valid still false, though earlier cells may be filled.
      if (row < 0 || column < 0) return sheet;
      if (sheet.cells.size() <= static_cast<size_t>(row)) sheet.cells.resize(row + 1);
      auto& cells = sheet.cells[static_cast<size_t>(row)];
      if (cells.size() <= static_cast<size_t>(column)) cells.resize(column + 1);
    } else if (r.name() == u"v" && row >= 0) {
      const QString v = r.readElementText();
      std::string text = v.toStdString();
      if (isShared) {
        const size_t i = v.toULong();
        // An index past the table reads as an empty text.
        text = i < strings.size() ? strings[i] : std::string();
      }
      sheet.cells[static_cast<size_t>(row)][static_cast<size_t>(column)] = text;
    }
  }
  sheet.valid = !r.hasError();
  return sheet;
}

}  // namespace sn::test
