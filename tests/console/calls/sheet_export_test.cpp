#include "console/calls/sheet_export.h"

#include <gtest/gtest.h>

#include <cmath>

#include "common/protocol/message_codec.h"
#include "console/gui/calls/call_list_model.h"
#include "console/gui/calls/call_list_page.h"
#include "console/gui/console_app.h"
#include "gui_harness.h"
#include "support/temp_dir.h"
#include "xlsx_reader.h"

namespace sn::console::gui {
namespace {

using test::ConsoleUnderTest;
using test::PumpUntil;
using test::ReadXlsxSheet;
using test::XlsxSheet;

// The grid's header texts and cells as the sheet must hold them (seven columns).
std::vector<std::vector<std::string>> GridAsSheet(const CallListPage& page,
                                                  const std::vector<std::string>& headers) {
  std::vector<std::vector<std::string>> rows{headers};
  for (int r = 0; r < page.model()->rowCount(); ++r) {
    rows.emplace_back();
    for (int col = 0; col < 7; ++col)
      rows.back().push_back(page.model()->index(r, col).data().toString().toStdString());
  }
  return rows;
}

// Empty cells at a row's end are not written; compare with them cut.
std::vector<std::vector<std::string>> Trimmed(std::vector<std::vector<std::string>> rows) {
  for (auto& r : rows)
    while (!r.empty() && r.back().empty()) r.pop_back();
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  return rows;
}

std::vector<int> Widths(const XlsxSheet& sheet) {
  std::vector<int> w;
  for (const auto& [column, width] : sheet.widths) w.push_back(static_cast<int>(std::floor(width)));
  return w;
}

class SheetExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    c.Start();
    ASSERT_EQ(c.LogIn(), LoginOutcome::kAccepted);
    page = c.app->callList();
  }
  ConsoleUnderTest c;
  CallListPage* page = nullptr;
  test::TempDir out;
};

TEST_F(SheetExportTest, ACallListBecomesAWorkbookWhoseCellsEqualTheGrid) {
  page->ShowResults(
      {MakeCallRow("Приёмная", "05.01.2026", "10:00:00", "00:01:05", "101;102", "84957778899", "",
                   0, "Перезвонить «Ивану»"),
       MakeCallRow("Склад", "04.01.2026", "09:30:00", "00:00:12", "", "", "5551234", 0)});
  c.chosenSaveFile = QString::fromStdString(out / "Звонки");
  page->ExportSheet();
  const std::string file = out / "Звонки.xlsx";
  ASSERT_EQ(c.opened.size(), 1u);
  EXPECT_EQ(c.opened[0], QUrl::fromLocalFile(QString::fromStdString(file)));
  const XlsxSheet sheet = ReadXlsxSheet(file);
  ASSERT_TRUE(sheet.valid);
  EXPECT_EQ(Trimmed(sheet.cells),
            Trimmed(GridAsSheet(*page, {"ЛИНИЯ", "ДАТА", "ВРЕМЯ", "ДЛИННА", "ВН. НОМЕР",
                                        "НАБР. НОМЕР", "ОПР. НОМЕР"})));
  EXPECT_EQ(Widths(sheet), (std::vector<int>{7, 10, 10, 10, 13, 15, 14}));
  EXPECT_TRUE(c.messages.empty());
}

TEST_F(SheetExportTest, AReportBecomesAWorkbookUnderTheReportHeaders) {
  StatisticsReply reply;
  reply.rows = {{"Город 1", 2, "00:01:00", 1, "00:00:30", 3, "00:01:30"}};
  c.server.Reply('z', Encode(reply));
  page->StartReport({"01.03.2026", "31.03.2026", false});
  ASSERT_TRUE(PumpUntil([&] { return !page->reportPending(); }));
  c.chosenSaveFile = QString::fromStdString(out / "report.xlsx");
  page->ExportSheet();
  const XlsxSheet sheet = ReadXlsxSheet(out / "report.xlsx");
  ASSERT_TRUE(sheet.valid);
  EXPECT_EQ(Trimmed(sheet.cells),
            Trimmed(GridAsSheet(*page, {"CO", "Вх.", "Длительность", "Исх.", "Длительность", "Все",
                                        "Длительность"})));
  EXPECT_EQ(Widths(sheet), (std::vector<int>{7, 7, 15, 7, 15, 7, 15}));
}

TEST_F(SheetExportTest, AWorkbookThatCannotBeWrittenShowsText166AndOpensNothing) {
  c.chosenSaveFile = QString::fromStdString(out / "missing/folder/calls");
  page->ExportSheet();
  ASSERT_EQ(c.messages.size(), 1u);
  EXPECT_EQ(c.messages[0].toStdString(), c.app->session().Text(166));
  EXPECT_TRUE(c.opened.empty());

  c.messages.clear();
  c.chosenSaveFile.clear();  // cancelled
  page->ExportSheet();
  EXPECT_TRUE(c.messages.empty());
  EXPECT_EQ(c.saveDialogs, 2);
}

TEST(SheetFileName, GetsTheExtensionUnlessItEndsInExactlyIt) {
  EXPECT_EQ(SheetFileName("/tmp/calls"), "/tmp/calls.xlsx");
  EXPECT_EQ(SheetFileName("/tmp/calls.xlsx"), "/tmp/calls.xlsx");
  EXPECT_EQ(SheetFileName("/tmp/calls.XLSX"), "/tmp/calls.XLSX.xlsx");
  EXPECT_EQ(SheetFileName("/tmp/calls.xls"), "/tmp/calls.xls.xlsx");
}

}  // namespace
}  // namespace sn::console::gui
