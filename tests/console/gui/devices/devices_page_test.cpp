/*
 * Drives the devices page as an operator would, by clicks, edited cells and keystrokes, or as the
 * server would, by pushes. The outcome is read from the session the page edits, the rows and
 * panels it shows, the messages it raises and the bytes a fake data server has recorded. A helper
 * struct builds the session, replaces the dialogs with lambdas and opens the page. Requests run in
 * the background, so a test first waits for the server to receive one or for the page's count of
 * running requests to reach zero, and only then looks at the result.
 */
#include "console/gui/devices/devices_page.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>

#include "common/protocol/message_codec.h"
#include "console/devices/line_model.h"
#include "console/session/login_exchange.h"
#include "gui_harness.h"
#include "login_reply_fixture.h"

namespace sn::console::gui {
namespace {

using test::FakeDataServer;
using test::Field;
using test::PumpUntil;

// These serials decide how many rows a recorder takes on the page: 30, 4 and 8 in this order, as
// the row counts expected below show.
const std::string kVa = "SNRV0001A000001";
const std::string kVb = "SNRV0001B000002";
const std::string kVc = "SNRV0001C000003";

// The page over a session of its own, its requests to a fake data server.
struct PageUnderTest {
  explicit PageUnderTest(std::initializer_list<std::string> serials) {
    // Qt widgets can only be built once an application object exists, so this call stands before
    // anything else.
    test::GuiApp();
    // Starting to listen needs a right that an administrator has. The listening test clears the
    // flag to see the refusal.
    session.isAdmin = true;
    // The second status reaches the new panel, as the next push would.
    for (int i = 0; i < 2; ++i)
      for (const std::string& serial : serials) ApplyDeviceStatus(session, serial, true, 100, true);
    // With no serials the session says it has no lines, which is the state the empty page is
    // tested in.
    session.hasLines = serials.size() > 0;
    DevicesPageEnvironment env;
    env.server = [this] { return ServerAddress{"127.0.0.1", port}; };
    env.showMessage = [this](QWidget*, const QString& text) { messages.push_back(text); };
    env.confirm = [this](QWidget*, const QString&, const QString&) { return answerYes; };
    // Call information that finds no recording line yet is tried again after this interval. Ten
    // milliseconds keeps the test of that case short.
    env.callInfoRetry = std::chrono::milliseconds(10);
    page = std::make_unique<DevicesPage>(session, env);
    page->resize(980, 700);
    page->ShowSession(session);
  }
  // The page works on the session and calls lambdas that reach into this struct, so it has to be
  // gone before the other members are.
  ~PageUnderTest() { page.reset(); }
  // Also holds at once when nothing was ever sent, so it doesn't prove that a request went out.
  // Tests that expect one call WaitForRequests first.
  bool Idle() {
    return PumpUntil([&] { return page->runningRequests() == 0; });
  }

  FakeDataServer server;
  // Read from the server once, so the server must be declared above it. The page keeps using this
  // number after Stop(), and the connection then fails as the error cases need.
  uint16_t port = server.port();
  Session session;
  std::vector<QString> messages;
  // The confirm lambda reads this at the moment of the question, so a test can change the answer
  // between two clicks.
  bool answerYes = true;
  std::unique_ptr<DevicesPage> page;
};

// The panels stand level with their recorders' first rows, in a rendered page.
TEST(DevicesPage, OnePanelPerRecorderLevelWithItsRows) {
  PageUnderTest t({kVa, kVb, kVc});
  // Saving the screen renders the page, which settles the layout. The positions compared below
  // mean nothing before that.
  const std::string path = test::SaveScreen(t.page.get(), "devices");
  EXPECT_TRUE(test::FileExists(path));
  QTableWidget* grid = t.page->grid();
  ASSERT_EQ(grid->rowCount(), 42);
  const auto panels = t.page->panels();
  ASSERT_EQ(panels.size(), 3u);
  // The first recorder fills rows 0 to 29, the second rows 30 to 33 and the third rows 34 to 41,
  // which gives the 42 rows checked above.
  const int firstRows[] = {0, 30, 34};
  for (size_t i = 0; i < panels.size(); ++i) {
    // A row position is relative to the table's viewport and a panel's to its own parent, so both
    // are mapped into page coordinates before they are compared.
    const QPoint rowTop =
        grid->viewport()->mapTo(t.page.get(), QPoint(0, grid->rowViewportPosition(firstRows[i])));
    EXPECT_EQ(panels[i]->mapTo(t.page.get(), QPoint(0, 0)).y(), rowTop.y()) << i;
  }
  EXPECT_EQ(grid->item(30, 3)->text(), "T");
  EXPECT_EQ(grid->item(0, 0)->text(), QString::fromStdString(t.session.Text(18)));
  // The accessor returns null on a panel without this button, so a caller has to know its recorder
  // or check before clicking.
  EXPECT_NE(panels[0]->detectButton(), nullptr);
  EXPECT_EQ(panels[1]->detectButton(), nullptr);
}

// Without recorders the page shows four placeholder rows and one panel. The first push replaces
// them rather than adding to them: the count becomes 8, not 12, and there is still one panel.
TEST(DevicesPage, TheEmptyPageGivesWayToTheFirstRecorderOfAPush) {
  PageUnderTest t({});
  EXPECT_EQ(t.page->grid()->rowCount(), 4);
  ASSERT_EQ(t.page->panels().size(), 1u);
  // Column 1 holds the line name. A placeholder row has no line to rename, so the cell must refuse
  // editing.
  EXPECT_FALSE(t.page->grid()->item(0, 1)->flags() & Qt::ItemIsEditable);
  DeviceStatusPush push;
  push.vc.push_back({kVc, true, 100, ""});
  t.page->ApplyDeviceStatus(push);
  EXPECT_EQ(t.page->grid()->rowCount(), 8);
  ASSERT_EQ(t.page->panels().size(), 1u);
  EXPECT_EQ(t.page->panels()[0]->serial(), kVc);
  // Column 2 numbers a recorder's lines from 1, so row 7 reads 8.
  EXPECT_EQ(t.page->grid()->item(7, 2)->text(), "8");
}

TEST(DevicesPage, ARenameIsSentAndAFailedOneComesBackWithText145) {
  PageUnderTest t({kVb});
  // The server gives no reply to this request, and the new name still stands: a rename counts as
  // done once it has been sent.
  t.server.Silent('o');
  t.page->grid()->item(1, 1)->setText("Линия 2");
  ASSERT_TRUE(t.server.WaitForRequests('o', 1));
  EXPECT_NE(t.server.RequestsOf('o')[0].bytes.find(Field("Линия 2", 30)), std::string::npos);
  EXPECT_TRUE(t.Idle());
  EXPECT_EQ(t.session.lineRows[1].name, "Линия 2");

  // A duplicate brings the old name back and sends nothing.
  t.page->grid()->item(2, 1)->setText("Линия 2");
  EXPECT_EQ(t.session.lineRows[2].name, "");
  EXPECT_EQ(t.page->grid()->item(2, 1)->text(), "");

  // From here the connection fails. Session and cell must both return to the last name that was
  // sent, not to the empty one the line began with.
  t.server.Stop();
  t.page->grid()->item(1, 1)->setText("Другая");
  EXPECT_TRUE(t.Idle());
  EXPECT_EQ(t.session.lineRows[1].name, "Линия 2");
  EXPECT_EQ(t.page->grid()->item(1, 1)->text(), "Линия 2");
  // One message in the whole test also shows that the duplicate above was turned down silently.
  ASSERT_EQ(t.messages.size(), 1u);
  EXPECT_EQ(t.messages[0].toStdString(), t.session.Text(145));
  EXPECT_EQ(t.server.RequestsOf('o').size(), 1u);
}

TEST(DevicesPage, RemovalAsksSendsQAndTakesThePanelAndRowsOff) {
  PageUnderTest t({kVa, kVb});
  t.server.Silent('q');
  // After a refusal the test still waits for idle, so that a request sent in spite of it would
  // have arrived before the list is found empty.
  t.answerYes = false;
  t.page->panels()[1]->removeButton()->click();
  EXPECT_TRUE(t.Idle());
  EXPECT_TRUE(t.server.RequestsOf('q').empty());
  t.answerYes = true;
  t.page->panels()[1]->removeButton()->click();
  ASSERT_TRUE(t.server.WaitForRequests('q', 1));
  EXPECT_TRUE(t.Idle());
  // Of 34 rows the four of the second recorder go, which leaves the 30 of the first.
  EXPECT_EQ(t.page->grid()->rowCount(), 30);
  EXPECT_EQ(t.page->panels().size(), 1u);
}

// A login reply may list a recorder's lines in two runs with another recorder's between
// them: the page still holds one panel for it, and its removal takes every row of it.
TEST(DevicesPage, ARecorderListedInTwoRunsHasOnePanelAndGoesWhole) {
  test::GuiApp();
  FakeDataServer server;
  server.Silent('q');
  LoginReply reply;
  reply.accepted = true;
  UserData admin;
  admin.name = "admin";
  reply.users = {admin};
  // The first recorder gets rows 0, 1 and 3, the second row 2. A removal that took three rows in a
  // block from row 0 would delete the other recorder's line and leave row 3 behind.
  for (const std::string* serial : {&kVa, &kVa, &kVb, &kVa}) {
    LineStatusRecord line;
    line.connected = true;
    line.serial = *serial;
    reply.lines.push_back(line);
  }
  Session session;
  LoginInput in;
  in.userTyped = "admin";
  FillSession(reply, in, session);
  DevicesPageEnvironment env;
  const uint16_t port = server.port();
  env.server = [port] { return ServerAddress{"127.0.0.1", port}; };
  env.showMessage = [](QWidget*, const QString&) {};
  env.confirm = [](QWidget*, const QString&, const QString&) { return true; };
  auto page = std::make_unique<DevicesPage>(session, env);
  page->resize(980, 700);
  page->ShowSession(session);
  ASSERT_EQ(page->panels().size(), 2u);
  EXPECT_EQ(page->panels()[0]->serial(), kVa);

  page->panels()[0]->removeButton()->click();
  ASSERT_TRUE(server.WaitForRequests('q', 1));
  EXPECT_TRUE(PumpUntil([&] { return page->runningRequests() == 0; }));
  EXPECT_EQ(page->grid()->rowCount(), 1);
  ASSERT_EQ(page->panels().size(), 1u);
  EXPECT_EQ(page->panels()[0]->serial(), kVb);
  EXPECT_EQ(session.lineSerials, std::vector<std::string>{kVb});
  page.reset();
}

TEST(DevicesPage, IdlePatternSaveChecksTheBoxesAndLearnShowsNoData) {
  PageUnderTest t({kVa});
  t.server.Silent('k');
  // With 256 in both fields the page reports that nothing was learned, shown as text 132, and
  // leaves the boxes as they were.
  t.server.Reply('p', Field("256", 3) + Field("256", 3));
  DevicePanel* panel = t.page->panels()[0];
  // The value 300 is refused with text 134 before anything is sent. The request compared at the
  // end is the first 'k' the server received, so a send here would make that check fail.
  panel->msk1Box()->setText("300");
  panel->msk2Box()->setText("12");
  panel->saveButton()->click();
  ASSERT_EQ(t.messages.size(), 1u);
  EXPECT_EQ(t.messages[0].toStdString(), t.session.Text(134));
  panel->detectButton()->click();  // no line has a name yet
  ASSERT_EQ(t.messages.size(), 2u);
  EXPECT_EQ(t.messages[1].toStdString(), t.session.Text(133));
  // Written straight into the session, not through the cell, so no rename request is sent. One
  // named line is enough for learning to start.
  t.session.lineRows[0].name = "Вход";
  panel->msk1Box()->setText("5");
  panel->detectButton()->click();
  EXPECT_TRUE(t.Idle());
  ASSERT_EQ(t.messages.size(), 3u);
  EXPECT_EQ(t.messages[2].toStdString(), t.session.Text(132));
  EXPECT_EQ(panel->msk1Box()->text(), "5");
  panel->msk2Box()->setText("0");
  panel->saveButton()->click();
  ASSERT_TRUE(t.server.WaitForRequests('k', 1));
  // The length 2 is given because a plain literal would end at the zero byte. After the letter and
  // that byte come the serial in 30 bytes and both numbers, joined by a space, in 10.
  EXPECT_EQ(t.server.RequestsOf('k')[0].bytes,
            std::string("k\0", 2) + Field(kVa, 30) + Field("5 0", 10));
  EXPECT_TRUE(t.Idle());
}

TEST(DevicesPage, ListeningFollowsTheRightAndAFailedStartIsUndone) {
  PageUnderTest t({kVb});
  t.server.Silent('l');
  t.server.Reply('s', Field("1", 1));
  // The first call on a row starts listening and a second call on the same row stops it. The
  // session holds the row, or -1 when nothing is listened to.
  t.page->ToggleListen(2);
  ASSERT_TRUE(t.server.WaitForRequests('l', 1));
  EXPECT_TRUE(t.Idle());
  EXPECT_EQ(t.session.listenRow, 2);
  EXPECT_EQ(t.page->grid()->item(2, 0)->text().toStdString(), t.session.Text(17));
  t.page->ToggleListen(2);
  ASSERT_TRUE(t.server.WaitForRequests('s', 1));
  EXPECT_TRUE(t.Idle());
  EXPECT_EQ(t.session.listenRow, -1);

  // Moving straight to another line stops the old stream before asking for the new one.
  t.page->ToggleListen(1);
  ASSERT_TRUE(t.server.WaitForRequests('l', 2));
  t.page->ToggleListen(3);
  ASSERT_TRUE(t.server.WaitForRequests('l', 3));
  EXPECT_TRUE(t.Idle());
  EXPECT_EQ(t.session.listenRow, 3);
  // The first letters of the requests so far read l, s, l, s, l. The last three belong to the move
  // from row 1 to row 3, with the stop between the two starts.
  std::string order;
  for (const FakeDataServer::Request& r : t.server.Requests()) order += r.bytes.substr(0, 1);
  EXPECT_EQ(order.substr(order.size() - 3), "lsl");
  t.page->ToggleListen(3);
  ASSERT_TRUE(t.server.WaitForRequests('s', 3));
  EXPECT_TRUE(t.Idle());

  t.session.isAdmin = false;  // without the on-line right nothing starts
  t.page->ToggleListen(1);
  EXPECT_EQ(t.session.listenRow, -1);

  t.session.isAdmin = true;
  // A start that cannot be sent must not leave the row marked, or the next toggle on it would be
  // taken for a stop.
  t.server.Stop();
  t.page->ToggleListen(1);
  EXPECT_TRUE(t.Idle());
  EXPECT_EQ(t.session.listenRow, -1);
  ASSERT_FALSE(t.messages.empty());
  EXPECT_EQ(t.messages.back().toStdString(), t.session.Text(145));
}

TEST(DevicesPage, CallInfoThatOvertakesItsRecordingPushIsPlacedOnceTheLineRecords) {
  PageUnderTest t({kVb});
  // The two pushes find the line in different ways: call information by this name, the recording
  // start by serial and line number. Without the name the call information would match nothing.
  t.session.lineRows[1].name = "Город 2";
  auto dispatch = std::make_shared<PushDispatch>();
  t.page->RegisterPushes(*dispatch);
  PushListener listener({}, dispatch);
  listener.Start();
  // Sends one message over a connection of its own and returns the single byte the listener
  // answers with. It is generic because the two pushes have different types.
  const auto push = [&](const auto& message) {
    TcpStream s = TcpStream::Connect("127.0.0.1", listener.port(), std::chrono::seconds(2));
    const std::string bytes = EncodeMessage(message);
    s.WriteAll(bytes.data(), bytes.size());
    // Without a limit a missing acknowledgement would hang the test instead of failing it.
    s.SetReadTimeout(std::chrono::seconds(5));
    char ack = 0;
    s.ReadExactly(&ack, 1);
    return ack;
  };
  // Both are acknowledged before the GUI thread applies either.
  EXPECT_EQ(push(LineCallInfoPush{"Город 2", "", "101", true}), '1');
  // Line numbers start at 1, so "2" is row 1, the row named above.
  EXPECT_EQ(push(RecordingStartedPush{{kVb, "2"}}), '1');
  ASSERT_TRUE(PumpUntil([&] { return t.session.lineRows[1].extension == "101"; }));
  EXPECT_EQ(t.page->grid()->item(1, 5)->text().toStdString(), t.session.Text(22) + " ...");
}

// The column titles stay in view while the rows and panels scroll under them.
TEST(DevicesPage, TheHeaderStaysWhenTheRowsScroll) {
  // Two recorders give 34 rows, far more than fit into a height of 400, so the scroll bar gets a
  // range to move in.
  PageUnderTest t({kVa, kVb});
  t.page->resize(980, 400);
  test::SaveScreen(t.page.get(), "devices-scrolled-top");
  QHeaderView* header = t.page->header();
  QTableWidget* grid = t.page->grid();
  const QPoint headerAt = header->mapTo(t.page.get(), QPoint(0, 0));
  const int rowAt = grid->mapTo(t.page.get(), QPoint(0, 0)).y();
  EXPECT_EQ(rowAt, headerAt.y() + header->height());  // the first row right below it
  // Header and table are separate widgets, so nothing in Qt keeps their columns aligned. The page
  // has to give both the same widths.
  for (int col = 0; col < 5; ++col) EXPECT_EQ(header->sectionSize(col), grid->columnWidth(col));
  EXPECT_EQ(header->model()->headerData(1, Qt::Horizontal).toString(), "ИМЯ ЛИНИИ");

  QScrollBar* bar = t.page->scrollArea()->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 200);
  bar->setValue(bar->maximum());
  QApplication::processEvents();
  test::SaveScreen(t.page.get(), "devices-scrolled-down");
  EXPECT_TRUE(header->isVisible());
  EXPECT_EQ(header->mapTo(t.page.get(), QPoint(0, 0)), headerAt);
  // The table moves up as a whole inside the scroll area instead of scrolling its own rows, so its
  // top shifts by exactly the bar's value.
  EXPECT_EQ(grid->mapTo(t.page.get(), QPoint(0, 0)).y(), rowAt - bar->maximum());
  // A position alone would not show that the rows slide under the header and don't cover it, so
  // this asks which widget is on top at that point.
  EXPECT_EQ(t.page->childAt(headerAt + QPoint(5, 5)), header->viewport());
}

// The key that opens a line name's editor is its first letter, whatever the script.
TEST(DevicesPage, TypingIntoANameCellKeepsItsFirstLetter) {
  PageUnderTest t({kVb});
  t.page->show();
  QTableWidget* grid = t.page->grid();
  // Three ways in: a Cyrillic letter by key press, a Cyrillic letter by input method and a Latin
  // letter by key press.
  const struct {
    const char* typed;
    bool inputMethod;  // the first letter comes composed by an input method
  } cases[] = {{"Касса", false}, {"Склад", true}, {"Office", false}};
  int row = 0;
  for (const auto& k : cases) {
    const QString typed = QString::fromUtf8(k.typed);
    SCOPED_TRACE(k.typed);
    grid->setFocus();
    grid->setCurrentCell(row, 1);
    for (int i = 0; i < typed.size(); ++i) {
      // The first letter goes to the table, which opens the editor. The rest go to the line edit
      // that has appeared inside it, as the focus would send them.
      QWidget* to = i == 0 ? static_cast<QWidget*>(grid) : grid->findChild<QLineEdit*>();
      ASSERT_NE(to, nullptr);
      if (i == 0 && k.inputMethod) {
        QInputMethodEvent composed;
        // An input method delivers finished text without any key press, so it opens the editor by
        // another path than the cases with keys.
        composed.setCommitString(typed.left(1));
        QApplication::sendEvent(to, &composed);
        continue;
      }
      // Qt's key code for a letter is the code of its capital: 'f' is sent as the key F, while the
      // event's text keeps the small letter.
      const int key = typed[i].toUpper().unicode();
      QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, typed.mid(i, 1));
      QApplication::sendEvent(to, &press);
      QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, typed.mid(i, 1));
      QApplication::sendEvent(to, &release);
    }
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    ASSERT_NE(grid->findChild<QLineEdit*>(), nullptr);
    QApplication::sendEvent(grid->findChild<QLineEdit*>(), &enter);
    QApplication::processEvents();  // the commit is queued
    // A closed editor is only scheduled for deletion. If it lived on, findChild in the next round
    // could return the old editor and the letters would go there.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(QString::fromStdString(t.session.lineRows[row].name), typed);
    ++row;
  }
  EXPECT_TRUE(t.Idle());
}

}  // namespace
}  // namespace sn::console::gui
