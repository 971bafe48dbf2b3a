#include <gtest/gtest.h>

#include <QHeaderView>

#include "common/protocol/message_codec.h"
#include "console/gui/calls/call_list_model.h"
#include "console/gui/calls/call_list_page.h"
#include "console/gui/console_app.h"
#include "console/gui/console_dialogs.h"
#include "console/gui/font_scale.h"
#include "console/gui/main_window.h"
#include "gui_harness.h"
#include "login_reply_fixture.h"

namespace sn::console::gui {
namespace {

using test::ConsoleUnderTest;
using test::Field;
using test::PumpUntil;

StatisticsRow Row(std::string name, int in, std::string inTime, int out, std::string outTime) {
  return {std::move(name), in, std::move(inTime), out, std::move(outTime), in + out, "01:00:00"};
}

class ReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    c.Start();
    ASSERT_EQ(c.LogIn(), LoginOutcome::kAccepted);
    page = c.app->callList();
    // Rows of an earlier call list, which no report may leave behind.
    page->ShowResults(
        {MakeCallRow("Линия 1", "01.02.2026", "10:00:00", "00:01:00", "101", "555", "", 0)});
  }
  // Runs the report from the period dialog and waits for its end.
  void RunReport(int kind) {
    ReportPeriodDialog* d = c.app->reportPeriod();
    emit c.app->mainWindow()->linkClicked(MainWindow::Link::kReport);
    ASSERT_TRUE(d->isVisible());
    d->from()->setDate(QDate(2026, 3, 1));
    d->to()->setDate(QDate(2026, 3, 31));
    d->kind()->setCurrentIndex(kind);
    d->accept();
    ASSERT_TRUE(page->reportPending());
    ASSERT_TRUE(PumpUntil([&] { return !page->reportPending(); }));
  }
  std::vector<QString> Shown(int row) const {
    std::vector<QString> cells;
    for (int col = 0; col < page->model()->columnCount(); ++col)
      cells.push_back(page->model()->index(row, col).data().toString());
    return cells;
  }
  std::vector<QString> Headers() const {
    std::vector<QString> h;
    for (int col = 0; col < page->model()->columnCount(); ++col)
      h.push_back(page->model()->headerData(col, Qt::Horizontal, Qt::DisplayRole).toString());
    return h;
  }

  ConsoleUnderTest c;
  CallListPage* page = nullptr;
};

TEST_F(ReportTest, AnswersPerExtensionAndPerTrunkLineFillTheReportRows) {
  const struct {
    int kind;
    const char* sentKind;
    StatisticsReply reply;
    QString header;
  } cases[] = {
      {0,
       "0",
       {{Row("101", 3, "00:10:00", 2, "00:02:30"), Row("102", 0, "00:00:00", 1, "00:00:05")}},
       "EXT"},
      {1, "1", {{Row("Город 1", 30, "06:00:00", 0, "00:00:00")}}, "CO"},
  };
  for (const auto& k : cases) {
    c.server.Reply('z', Encode(k.reply));
    const size_t before = c.server.RequestsOf('z').size();
    RunReport(k.kind);
    ASSERT_EQ(c.server.RequestsOf('z').size(), before + 1);
    EXPECT_EQ(c.server.RequestsOf('z').back().bytes,
              std::string("z\0", 2) + Field("01.03.2026", 30) + Field("31.03.2026", 30) +
                  Field(k.sentKind, 1));
    EXPECT_TRUE(c.messages.empty());
    EXPECT_TRUE(page->list().reportMode);
    EXPECT_EQ(c.app->mainWindow()->currentPage(), MainWindow::Page::kCalls);
    EXPECT_EQ(c.app->mainWindow()->windowTitle(), "SNConsole - отчет за 01.03.2026 - 31.03.2026");
    EXPECT_EQ(Headers(), (std::vector<QString>{k.header, "Вх.", "Длительность", "Исх.",
                                               "Длительность", "Все", "Длительность"}));
    ASSERT_EQ(page->model()->rowCount(), static_cast<int>(k.reply.rows.size()));
    for (size_t i = 0; i < k.reply.rows.size(); ++i) {
      const StatisticsRow& r = k.reply.rows[i];
      EXPECT_EQ(Shown(static_cast<int>(i)),
                (std::vector<QString>{
                    QString::fromStdString(r.name), QString::number(r.incomingCount),
                    QString::fromStdString(r.incomingTime), QString::number(r.outgoingCount),
                    QString::fromStdString(r.outgoingTime), QString::number(r.totalCount),
                    QString::fromStdString(r.totalTime)}));
    }
  }
  EXPECT_GE(page->view()->columnWidth(2), FontScale(page->view()->font()).Width(95));
  // Back from another page, the open report shows its caption again.
  MainWindow* w = c.app->mainWindow();
  emit w->linkClicked(MainWindow::Link::kGeneral);
  EXPECT_EQ(w->windowTitle(), "SNConsole");
  emit w->linkClicked(MainWindow::Link::kOpened);
  EXPECT_EQ(w->currentPage(), MainWindow::Page::kCalls);
  EXPECT_EQ(w->windowTitle(), "SNConsole - отчет за 01.03.2026 - 31.03.2026");
  EXPECT_FALSE(
      page->InsertPushedCall(MakeCallRow("x", "01.03.2026", "10:00:00", "", "", "", "", 0)));
}

TEST_F(ReportTest, APeriodWithoutCallsShowsOneEmptyRow) {
  c.server.Reply('z', Field("0", 10));
  RunReport(0);
  ASSERT_EQ(page->model()->rowCount(), 1);
  EXPECT_EQ(Shown(0), std::vector<QString>(7));
  EXPECT_TRUE(c.messages.empty());
}

TEST_F(ReportTest, ABrokenAnswerShowsText145AndNoStaleRows) {
  const struct {
    const char* what;
    std::string reply;
  } cases[] = {
      {"no answer", ""},
      {"a count that is no number", Field("drei", 10)},
      {"rows cut short", Field("2", 10) + Encode(Row("101", 1, "00:00:01", 0, "00:00:00"))},
      {"a count beyond any report", Field("999999999", 10)},
      {"a count in a row that is no number",
       Field("1", 10) + Field("101", 20) + Field("x", 20) + std::string(100, '\0')},
  };
  for (const auto& k : cases) {
    page->ShowResults({MakeCallRow("Линия 1", "01.02.2026", "10:00:00", "", "", "", "", 0)});
    c.messages.clear();
    c.server.Reply('z', k.reply);
    RunReport(0);
    ASSERT_EQ(c.messages.size(), 1u) << k.what;
    EXPECT_EQ(c.messages[0].toStdString(), c.app->session().Text(145)) << k.what;
    ASSERT_EQ(page->model()->rowCount(), 1) << k.what;
    EXPECT_EQ(Shown(0), std::vector<QString>(7)) << k.what;
    EXPECT_EQ(Headers().front(), "EXT");
  }
}

// In a shown window the report has its own widths, scaled for the font and fitting its headers
// and times; the next query gives the call list its widths back.
TEST_F(ReportTest, AReportInTheShownWindowTakesTheReportsWidths) {
  emit c.app->mainWindow()->linkClicked(MainWindow::Link::kOpened);
  ASSERT_TRUE(page->view()->isVisible());
  QHeaderView* header = page->view()->horizontalHeader();
  std::vector<int> listWidths;
  for (int col = 0; col < header->count(); ++col) listWidths.push_back(header->sectionSize(col));

  c.server.Reply('z', Encode(StatisticsReply{{Row("101", 3, "00:10:00", 2, "00:02:30")}}));
  RunReport(0);
  ASSERT_EQ(header->count(), 7);
  const FontScale scale(page->view()->font());
  const int reference[7] = {65, 65, 95, 70, 95, 70, 95};
  for (int col = 0; col < 7; ++col) {
    SCOPED_TRACE(col);
    EXPECT_GE(header->sectionSize(col), scale.Width(reference[col]));
    EXPECT_GE(header->sectionSize(col), HeaderWidthFor(header, Headers()[col]));
    EXPECT_GE(header->sectionSize(col), CellWidthFor(page->view(), "00:00:00"));
  }
  EXPECT_LT(header->sectionSize(0), listWidths[0]);           // "EXT", not the line name
  EXPECT_LT(header->sectionSize(1), header->sectionSize(2));  // a count beside a duration
  EXPECT_EQ(header->sectionSize(2), header->sectionSize(4));

  c.server.On('d', {});
  QuerySelection march;
  march.fromDate = "01.03.2026";
  march.toDate = "31.03.2026";
  page->StartQuery(march);
  ASSERT_EQ(header->count(), 8);
  for (int col = 0; col < 8; ++col) EXPECT_EQ(header->sectionSize(col), listWidths[col]) << col;
  page->AbandonQuery();
}

}  // namespace
}  // namespace sn::console::gui
