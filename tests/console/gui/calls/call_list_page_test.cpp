/*
 * Drives the call list page of a running console against a scripted server and checks both sides:
 * the bytes of each request the server received and the rows, links, title and messages the
 * operator sees. Requests leave on connections to the server, while query answers and pushed calls
 * come in on the console's own listening port, so several tests connect to that port and write the
 * answer themselves. Other tests call ShowResults directly to get rows without the network.
 * Results reach the page through the Qt event loop, so a test has to pump it before looking at the
 * page; blocking waits serve for what the server has received.
 */
#include "console/gui/calls/call_list_page.h"

#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <thread>

#include "common/protocol/message_codec.h"
#include "common/protocol/query_results_push.h"
#include "console/gui/calls/call_list_model.h"
#include "console/gui/console_app.h"
#include "console/gui/console_dialogs.h"
#include "console/gui/main_window.h"
#include "gui_harness.h"
#include "login_reply_fixture.h"

namespace sn::console::gui {
namespace {

using test::ConsoleUnderTest;
using test::Field;
using test::PumpUntil;

// The rows differ in line, date and time alone, so a test can tell from the line name which row
// moved, stayed or went.
CallRow Call(std::string line, std::string date, std::string time) {
  return MakeCallRow(line, date, time, "00:00:10", "101", "5550101", "", 0);
}

// Newest first, with line numbers rising as dates fall: row i holds "Линия i+1". The tests address
// rows by index and rely on this order, so a changed date or an added row shifts their expected
// requests and positions.
std::vector<CallRow> FiveCalls() {
  return {Call("Линия 1", "05.01.2026", "10:00:00"), Call("Линия 2", "04.01.2026", "10:00:00"),
          Call("Линия 3", "03.01.2026", "10:00:00"), Call("Линия 4", "02.01.2026", "10:00:00"),
          Call("Линия 5", "01.01.2026", "10:00:00")};
}

// Logs in before each test, because the page is used as a logged-in console has it. The page
// belongs to the application held in c, so the pointer is fetched anew in each SetUp.
class CallListPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::GuiApp();
    c.Start();
    ASSERT_EQ(c.LogIn(), LoginOutcome::kAccepted);
    page = c.app->callList();
    ASSERT_NE(page, nullptr);
  }
  ConsoleUnderTest c;
  CallListPage* page = nullptr;
};

TEST_F(CallListPageTest, TheDialogsQueryGoesOutAndTheResultsFillTheGrid) {
  c.server.On('d', {});  // read, never answered on this connection
  RecordSelectionDialog* d = c.app->recordSelection();
  page->OpenQueryDialog();
  EXPECT_TRUE(d->fromOn()->isChecked());
  EXPECT_EQ(d->fromTime()->time(), QTime(0, 0, 0));
  EXPECT_EQ(d->toTime()->time(), QTime(23, 59, 59));
  EXPECT_FALSE(d->lines()->isEnabled());
  d->from()->setDate(QDate(2026, 1, 2));
  d->byLines()->setChecked(true);
  EXPECT_TRUE(d->lines()->isEnabled());
  // The blanks around the name are deliberate: the request must carry the trimmed text, while the
  // reopened dialog must show what was typed, blanks included.
  d->lines()->setText(" Линия 1 ");
  d->accept();

  ASSERT_TRUE(PumpUntil([&] { return !c.server.RequestsOf('d').empty(); }));
  // The test leaves the end date of the dialog alone, so the request is expected to carry the
  // current day.
  const std::string today = QDate::currentDate().toString("dd.MM.yyyy").toStdString();
  // The explicit length 2 keeps the zero byte after the command letter; building the string from
  // the bare literal would stop in front of it. The "1" and "0" are the switches for the two
  // lists: lines are chosen, and the second list is off and empty.
  EXPECT_EQ(c.server.RequestsOf('d')[0].bytes,
            std::string("d\0", 2) + Field("02.01.2026", 30) + Field("00:00:00", 30) +
                Field(today, 30) + Field("23:59:59", 30) + Field("1", 1) + Field("Линия 1", 500) +
                Field("0", 1) + Field("", 500));
  EXPECT_TRUE(page->query().pending);
  EXPECT_FALSE(c.app->mainWindow()->link(MainWindow::Link::kNewQuery)->isEnabled());
  // While a query is pending a pushed call is refused, which the false return reports.
  EXPECT_FALSE(page->InsertPushedCall(Call("x", "01.01.2026", "00:00:00")));

  // Stands in for the answer, as the server sends none here. Showing results is what ends the
  // pending state and enables the link again.
  page->ShowResults(FiveCalls());
  EXPECT_FALSE(page->query().pending);
  EXPECT_TRUE(c.app->mainWindow()->link(MainWindow::Link::kNewQuery)->isEnabled());
  EXPECT_EQ(page->model()->rowCount(), 5);
  EXPECT_EQ(page->model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(),
            "НАЗВАНИЕ ЛИНИИ");

  // The next dialog shows the lists of this query again.
  page->OpenQueryDialog();
  EXPECT_EQ(d->lines()->text(), " Линия 1 ");
  EXPECT_TRUE(d->byLines()->isChecked());
  d->reject();
  test::SaveScreen(c.app->mainWindow(), "call-list");
}

TEST_F(CallListPageTest, AFailedQuerySendKeepsTheOldRowsAndReturnsToIdle) {
  // Rows are needed before the failure, or keeping them could not be told from having none.
  page->ShowResults(FiveCalls());
  c.server.Stop();
  page->StartQuery(QuerySelection{});
  // The page is pending as soon as StartQuery returns, even with the server gone; the failure is
  // known only after the event loop has turned.
  EXPECT_TRUE(page->query().pending);
  ASSERT_TRUE(PumpUntil([&] { return !page->query().pending; }));
  EXPECT_EQ(page->list().size(), 5u);
  EXPECT_TRUE(c.app->mainWindow()->link(MainWindow::Link::kNewQuery)->isEnabled());
  ASSERT_FALSE(c.messages.empty());
  EXPECT_EQ(c.messages.back(), "Ошибка соединения.");
}

TEST_F(CallListPageTest, DeletingASelectionSendsItInSelectionOrderAndRemovesTheRows) {
  c.server.On('n', {});
  page->ShowResults(FiveCalls());
  // Row 4 is pressed before row 2, so the selection order differs from the row order. The request
  // must name "Линия 5" first and "Линия 3" second.
  page->Press(4, Qt::NoModifier);
  page->Press(2, Qt::ControlModifier);
  page->DeleteSelected();
  EXPECT_EQ(c.questions.back(), "Вы действительно хотите удалить все выбранные записи?");
  ASSERT_TRUE(PumpUntil([&] { return page->list().size() == 3; }));
  ASSERT_TRUE(c.server.WaitForRequests('n', 1));
  // The first field is the number of calls, then each call follows as line name and time stamp.
  // The stamp joins date and time with a blank and has blanks for the colons: 10:00:00 becomes "10
  // 00 00".
  EXPECT_EQ(c.server.RequestsOf('n')[0].bytes,
            std::string("n\0", 2) + Field("2", 10) + Field("Линия 5", 30) +
                Field("01.01.2026 10 00 00", 30) + Field("Линия 3", 30) +
                Field("03.01.2026 10 00 00", 30));
  EXPECT_EQ(page->list().row(2).cells[kColLine], "Линия 4");
  EXPECT_TRUE(page->list().selection().empty());

  // A refused confirmation sends nothing and keeps the rows.
  c.confirmAnswer = false;
  page->Press(0, Qt::NoModifier);
  page->DeleteSelected();
  EXPECT_EQ(c.questions.back(), "Вы действительно хотите удалить выбранную запись?");
  EXPECT_EQ(page->requestsRunning(), 0);
  EXPECT_EQ(page->list().size(), 3u);
}

TEST_F(CallListPageTest, KeepFlagAndCommentGoToTheServer) {
  c.server.On('r', {});
  page->ShowResults(FiveCalls());
  page->Press(1, Qt::NoModifier);
  page->ToggleKeep();
  ASSERT_TRUE(PumpUntil([&] { return page->list().row(1).keep; }));
  ASSERT_TRUE(c.server.WaitForRequests('r', 1));
  // The last field is the new state of the flag, "1" for a call now kept, not a request to flip
  // it.
  EXPECT_EQ(c.server.RequestsOf('r')[0].bytes, std::string("r\0", 2) + Field("Линия 2", 30) +
                                                   Field("04.01.2026 10 00 00", 30) +
                                                   Field("1", 1));

  // An unchanged comment sends nothing; a changed one sends "m" once.
  QAbstractItemModel* m = page->model();
  m->setData(m->index(0, kColComment), "", Qt::EditRole);
  m->setData(m->index(0, kColComment), "перезвонить", Qt::EditRole);
  ASSERT_TRUE(c.server.WaitForRequests('m', 1));
  // Waiting until no request is running gives a wrongly sent second "m" the time to show up before
  // the count is checked.
  PumpUntil([&] { return page->requestsRunning() == 0; });
  ASSERT_EQ(c.server.RequestsOf('m').size(), 1u);
  // Unlike "r" and "n", this request has date and time as two fields and keeps the colons.
  EXPECT_EQ(c.server.RequestsOf('m')[0].bytes, std::string("m\0", 2) + Field("Линия 1", 30) +
                                                   Field("05.01.2026", 30) + Field("10:00:00", 30) +
                                                   Field("перезвонить", 100));
}

TEST_F(CallListPageTest, PushedCallsAndSortingThroughTheHeader) {
  page->ShowResults(FiveCalls());
  // 03.01 at 12:00 is later than row 2 (03.01 at 10:00) and earlier than row 1 (04.01), so in the
  // newest-first list the call lands at index 2.
  EXPECT_TRUE(page->InsertPushedCall(Call("Линия 9", "03.01.2026", "12:00:00")));
  EXPECT_EQ(page->list().row(2).cells[kColLine], "Линия 9");
  // The first click sorts ascending and the second turns it round, which brings "Линия 9" to the
  // top and the down arrow into the header.
  page->ClickHeader(kColLine, Qt::NoModifier);
  page->ClickHeader(kColLine, Qt::NoModifier);
  EXPECT_EQ(page->list().row(0).cells[kColLine], "Линия 9");
  EXPECT_TRUE(
      page->model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString().endsWith("▼"));
  EXPECT_TRUE(page->Find("Линия 3", false, true));
  EXPECT_FALSE(page->Find("nothing", false, true));
  EXPECT_EQ(c.messages.back(), "Не удайтся найти \"nothing\"");
}

TEST_F(CallListPageTest, APushedCallReachesTheOpenListThroughTheListener) {
  ASSERT_NE(c.app->pushPort(), 0);
  NewCallRecordPush push;
  push.lineName = "Линия 7";
  push.dateTime = "03.01.2026 12 00 00";
  push.duration = "00 00 30";
  push.extensions = "101";
  // Runs on the GUI thread and blocks in ReadExactly without turning the event loop, so the
  // acknowledgement has to come from the listener without the page's help. The row itself appears
  // only once the loop is pumped afterwards.
  const auto send = [&] {
    TcpStream s = TcpStream::Connect("127.0.0.1", c.app->pushPort(), std::chrono::seconds(2));
    const std::string bytes = EncodeMessage(push);
    s.WriteAll(bytes.data(), bytes.size());
    char ack = 0;
    s.ReadExactly(&ack, 1);
    EXPECT_EQ(ack, '1');
  };
  // No list open: acknowledged and ignored.
  send();
  QCoreApplication::processEvents();
  EXPECT_EQ(page->list().size(), 0u);

  c.server.On('d', {});
  QuerySelection all;
  all.fromOn = all.toOn = false;
  page->StartQuery(all);
  ASSERT_TRUE(c.server.WaitForRequests('d', 1));
  page->ShowResults(FiveCalls());
  page->ClickHeader(kColLine, Qt::NoModifier);  // Линия 1 .. Линия 5 ascending
  // The list is sorted by line now, so the call goes to the end as "Линия 7"; by its date it would
  // have stood at index 2.
  send();
  ASSERT_TRUE(PumpUntil([&] { return page->list().size() == 6; }));
  EXPECT_EQ(page->list().row(5).cells[kColLine], "Линия 7");
  EXPECT_EQ(page->list().row(5).cells[kColTime], "12:00:00");
  send();  // the same call again: already shown
  // The condition is never met, so this pumps for the full 200 ms and a duplicate row would have
  // time to appear.
  PumpUntil([] { return false; }, std::chrono::milliseconds(200));
  EXPECT_EQ(page->list().size(), 6u);
}

TEST_F(CallListPageTest, TheQueryAnswerOnTheListenerFillsTheGridOrACutOffReturnsToIdle) {
  c.server.On('d', {});
  // Writes the bytes and reads nothing back. The stream ends with the lambda, which is what cuts
  // the half answer off further down.
  const auto answer = [&](const std::string& bytes) {
    TcpStream s = TcpStream::Connect("127.0.0.1", c.app->pushPort(), std::chrono::seconds(2));
    s.WriteAll(bytes.data(), bytes.size());
  };
  // Each record has its own line name, so finding "L249" in row 249 shows that the records arrived
  // complete and in order.
  std::vector<CallListRecord> calls(250);
  for (size_t i = 0; i < calls.size(); ++i) {
    calls[i].dateTime = "01.01.2026 10:00:00";
    calls[i].line = "L" + std::to_string(i);
  }
  FieldWriter w;
  w.Command('f');
  WriteQueryMode(w, true);
  WriteQueryProgress(w, 40);
  WriteCallListAnswer(w, calls);
  const std::string whole = w.Take();

  page->StartQuery(QuerySelection{});
  ASSERT_TRUE(c.server.WaitForRequests('d', 1));
  answer(whole);
  ASSERT_TRUE(PumpUntil([&] { return !page->query().pending; }));
  EXPECT_EQ(page->list().size(), 250u);
  EXPECT_EQ(page->list().row(249).cells[kColLine], "L249");
  EXPECT_EQ(c.app->mainWindow()->windowTitle(), "SNConsole - 250 Записей");

  page->StartQuery(QuerySelection{});
  ASSERT_TRUE(c.server.WaitForRequests('d', 2));
  // The command, mode and progress at the front are short beside 250 records, so half of the bytes
  // ends among the records.
  answer(whole.substr(0, whole.size() / 2));
  ASSERT_TRUE(PumpUntil([&] { return !page->query().pending; }));
  EXPECT_EQ(page->list().size(), 250u);  // the old rows stay
  EXPECT_EQ(c.messages.back(), "Ошибка соединения.");
  EXPECT_TRUE(c.app->mainWindow()->link(MainWindow::Link::kNewQuery)->isEnabled());
}

// A right press on a row of a selection keeps the selection for the several-row menu; on a row
// outside it, that row alone is selected.
TEST(CallListMouse, ARightPressOnASelectedRowKeepsTheSelectionForTheMenu) {
  // The fixture is not used here because the menu hook must be in place before Start.
  ConsoleUnderTest c;
  std::vector<std::pair<QString, bool>> offered;  // the menu's shown items, enabled or not
  c.adjust = [&](ConsoleEnvironment& env) {
    // Takes the place of running the menu, which would wait for a user. It notes the visible items
    // and returns null, as when the menu is closed without a choice.
    env.execMenu = [&](QMenu& menu, const QPoint&) -> QAction* {
      offered.clear();
      for (QAction* a : menu.actions())
        if (a->isVisible() && !a->isSeparator()) offered.emplace_back(a->text(), a->isEnabled());
      return nullptr;
    };
  };
  c.Start();
  ASSERT_EQ(c.LogIn(), LoginOutcome::kAccepted);
  CallListPage* page = c.app->callList();
  page->ShowResults(FiveCalls());
  // The calls page must be in view before the clicks, as their positions come from the laid-out
  // table.
  emit c.app->mainWindow()->linkClicked(MainWindow::Link::kOpened);
  QTableView* view = page->view();
  QWidget* rows = view->viewport();
  // visualRect gives viewport coordinates, so the mouse events go to the viewport and not to the
  // view.
  const auto centre = [&](int row) {
    return view->visualRect(page->model()->index(row, 1)).center();
  };
  QTest::mouseClick(rows, Qt::LeftButton, Qt::NoModifier, centre(1));
  QTest::mouseClick(rows, Qt::LeftButton, Qt::ControlModifier, centre(3));
  ASSERT_EQ(page->list().selection(), (std::vector<size_t>{1, 3}));

  const auto rightClick = [&](int row) {
    QTest::mousePress(rows, Qt::RightButton, Qt::NoModifier, centre(row));
    // The context menu event is sent by hand between press and release, so the selection made by
    // the press is what the menu sees.
    QContextMenuEvent menu(QContextMenuEvent::Mouse, centre(row), rows->mapToGlobal(centre(row)));
    QApplication::sendEvent(rows, &menu);
    QTest::mouseRelease(rows, Qt::RightButton, Qt::NoModifier, centre(row));
  };
  // An item that was not offered counts as not enabled, so a false result covers both a greyed and
  // a hidden item.
  const auto enabled = [&](const QString& text) {
    for (const auto& [t, on] : offered)
      if (t == text) return on;
    return false;
  };
  rightClick(3);
  EXPECT_EQ(page->list().selection(), (std::vector<size_t>{1, 3}));
  EXPECT_TRUE(enabled("Сохранить как…"));
  EXPECT_TRUE(enabled("Удалить"));
  EXPECT_FALSE(enabled("Прослушать с помощью…"));  // listening takes one call

  // Row 2 lies between the selected rows 1 and 3 but is not selected itself, so the press replaces
  // the selection.
  rightClick(2);
  EXPECT_EQ(page->list().selection(), std::vector<size_t>{2});
  EXPECT_TRUE(enabled("Прослушать с помощью…"));
}

// The listener's read time-out and the page's watchdog both shortened: an answer whose parts
// come further apart than the read time-out but each within the watchdog is read whole, and
// one that stops for good ends the query.
class SlowQueryAnswerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::GuiApp();
    // Both limits have to be set before Start, when the console is built with them.
    c.pushReadTimeout = std::chrono::milliseconds(150);
    c.queryAnswerTimeout = std::chrono::milliseconds(900);
    c.Start();
    ASSERT_EQ(c.LogIn(), LoginOutcome::kAccepted);
    page = c.app->callList();
    c.server.On('d', {});
  }
  // Opens an answer and hands the stream to the caller, who decides whether batches follow. Mode
  // false announces an answer in scan batches; the test above pairs true with a whole list.
  TcpStream OpenAnswer() {
    TcpStream s = TcpStream::Connect("127.0.0.1", c.app->pushPort(), std::chrono::seconds(2));
    FieldWriter w;
    w.Command('f');
    WriteQueryMode(w, false);
    Send(s, w);
    return s;
  }
  static void Send(TcpStream& s, FieldWriter& w) {
    const std::string bytes = w.Take();
    s.WriteAll(bytes.data(), bytes.size());
  }
  ConsoleUnderTest c;
  CallListPage* page = nullptr;
};

TEST_F(SlowQueryAnswerTest, BatchesFarApartFillTheGridAndSilenceReturnsToIdle) {
  page->StartQuery(QuerySelection{});
  ASSERT_TRUE(c.server.WaitForRequests('d', 1));
  // The server's side needs its own thread, because it sleeps between batches while the GUI thread
  // pumps events.
  std::thread server([&] {
    TcpStream s = OpenAnswer();
    for (int batch = 0; batch < 4; ++batch) {
      // Past the old read time-out, and past the watchdog in all.
      std::this_thread::sleep_for(std::chrono::milliseconds(400));
      std::vector<ScannedCallRecord> calls(10);
      for (size_t i = 0; i < calls.size(); ++i) {
        calls[i].dateTime = "01.01.2026 10:00:0" + std::to_string(i);
        // Numbers run on across the batches, so the 40 calls are all different: batch 2, call 3 is
        // "L23".
        calls[i].line = "L" + std::to_string(batch * 10 + static_cast<int>(i));
      }
      FieldWriter w;
      WriteScanBatch(w, calls);
      Send(s, w);
    }
    FieldWriter end;
    WriteScanEnd(end);
    Send(s, end);
  });
  ASSERT_TRUE(PumpUntil([&] { return !page->query().pending; }, std::chrono::seconds(10)));
  server.join();
  EXPECT_EQ(page->list().size(), 40u);
  EXPECT_TRUE(c.messages.empty());

  page->StartQuery(QuerySelection{});
  ASSERT_TRUE(c.server.WaitForRequests('d', 2));
  // Held in a variable so that the connection stays open; a closed one would end the query as a
  // cut-off, without the watchdog.
  TcpStream silent = OpenAnswer();  // kept open, nothing more comes
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(PumpUntil([&] { return !page->query().pending; }, std::chrono::seconds(10)));
  // Shows that the 900 ms watchdog ended the query and not the 150 ms read time-out. The bound is
  // 100 ms lower because the clock starts after the opening bytes were sent, when the watchdog may
  // already be counting.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(800));
  EXPECT_EQ(page->list().size(), 40u);
  ASSERT_FALSE(c.messages.empty());
  EXPECT_EQ(c.messages.back(), "Ошибка соединения.");
  EXPECT_TRUE(c.app->mainWindow()->link(MainWindow::Link::kNewQuery)->isEnabled());
}

}  // namespace
}  // namespace sn::console::gui
