/*
 * Renders the console's windows and main-window pages to picture files and checks the texts on
 * them, once for presence and once for fit. The first test looks for known texts in each window;
 * the second asks for a list of texts that are cut off and expects it to be empty, in the built-in
 * language and in a lengthened one. Both take the login dialog before logging in, since a login
 * hides it, and fill the pages with sample rows and a report answered by the scripted server.
 */
#include <gtest/gtest.h>

#include "common/protocol/message_codec.h"
#include "console/gui/about_box.h"
#include "console/gui/calls/call_list_page.h"
#include "console/gui/console_app.h"
#include "console/gui/console_dialogs.h"
#include "console/gui/main_window.h"
#include "console/gui/playback/player_window.h"
#include "console/gui/session/login_dialog.h"
#include "gui_harness.h"

namespace sn::console::gui {
namespace {

using test::ConsoleUnderTest;
using test::SaveScreen;
using test::ShownTexts;

// Every window with the standard fixture, as PNG files under the build tree's
// console-screens/, each checked for the texts that tell it.
TEST(ConsoleScreens, EveryWindowRendersWithItsKeyTexts) {
  ConsoleUnderTest c;
  ConsoleApp& app = c.Start();
  SaveScreen(app.loginDialog(), "login");
  EXPECT_TRUE(ShownTexts(app.loginDialog()).contains("Подключиться"));
  ASSERT_EQ(c.LogIn(), LoginOutcome::kAccepted);

  // Each entry gives the window, the name of its picture and texts that must be found on it. The
  // login dialog is missing because it was handled above.
  const struct {
    QWidget* window;
    const char* name;
    std::vector<QString> texts;
  } screens[] = {
      {app.mainWindow(),
       "main",
       {"SNConsole", "УСТРОЙСТВА/ЛИНИИ", "НАСТРОЙКИ УСТРОЙСТВ", "ОТЧЕТЫ", "ЯЗЫК:", "Русский",
        "English"}},
      {app.recordSelection(), "record-selection", {"Поиск записей", "По линиям", "ОК"}},
      {app.changePassword(), "change-password", {"Изменение пароля", "Подтверждение пароля"}},
      {app.userDialog(), "user", {"Параметры пользователя", "Разрешить удалять записи"}},
      {app.aboutBox(), "about", {"О программе", "Sonaro", "Version 5.3", "E-mail:"}},
      {app.player(), "player", {"SNConsole"}},
      {app.reportPeriod(), "report-period", {"Отчет", "Отчет по Ext", "Отчет по CO"}},
      {app.progress(), "progress", {"Загрузка..."}},
  };
  for (const auto& s : screens) {
    const std::string path = SaveScreen(s.window, s.name);
    EXPECT_TRUE(test::FileExists(path)) << path;
    const QStringList shown = ShownTexts(s.window);
    // The failure message lists what was shown, so a changed text can be found without opening the
    // picture.
    for (const QString& t : s.texts)
      EXPECT_TRUE(shown.contains(t))
          << s.name << ": " << t.toStdString() << " in " << shown.join(" | ").toStdString();
    s.window->hide();
  }
  // The eight windows of the table and the login dialog make nine. A window added to the
  // application fails here until it is given an entry above.
  EXPECT_EQ(app.windows().size(), 9u);

  // The pages drawn in the main window: the general parameters and a report.
  emit app.mainWindow()->linkClicked(MainWindow::Link::kGeneral);
  SaveScreen(app.mainWindow(), "general");
  const QStringList general = ShownTexts(app.mainWindow());
  for (const char* t : {"Формат файлов для VB устройств", "Исходный PCM (8000 Гц; 8 бит; Моно)",
                        "Путь хранения файлов", "CTI", "Сохранить"})
    EXPECT_TRUE(general.contains(t)) << t;
  StatisticsReply report;
  // The last two columns are the sums of the pairs before them: 3 and 2 calls give 5, and 10:00
  // with 02:30 gives 12:30.
  report.rows = {{"101", 3, "00:10:00", 2, "00:02:30", 5, "00:12:30"},
                 {"102", 0, "00:00:00", 1, "00:00:05", 1, "00:00:05"}};
  // The reply has to be set before StartReport, which sends the request it answers.
  c.server.Reply('z', Encode(report));
  app.callList()->StartReport({"01.03.2026", "31.03.2026", true});
  ASSERT_TRUE(test::PumpUntil([&] { return !app.callList()->reportPending(); }));
  SaveScreen(app.mainWindow(), "report");
  EXPECT_EQ(app.mainWindow()->windowTitle(), "SNConsole - отчет за 01.03.2026 - 31.03.2026");

  app.mainWindow()->languageList()->setCurrentIndex(1);
  SaveScreen(app.mainWindow(), "main-english");
  EXPECT_TRUE(ShownTexts(app.mainWindow()).contains("DEVICES/LINES"));
}

// Shows every window and page of `app` with sample rows, saved with `tag`, and names every
// text that does not fit.
QStringList CutEverywhere(ConsoleUnderTest& c, const std::string& tag) {
  ConsoleApp& app = *c.app;
  QStringList cut;
  const auto check = [&](QWidget* window, const std::string& name) {
    SaveScreen(window, name + tag);
    for (const QString& t : test::CutTexts(window)) cut << QString::fromStdString(name) + " " + t;
  };
  // The main window is left out of the loop because it is checked page by page below, each page
  // having texts of its own.
  for (QWidget* w : app.windows())
    if (w != app.mainWindow()) {
      check(w, w->objectName().toStdString());
      w->hide();
    }
  MainWindow* main = app.mainWindow();
  emit main->linkClicked(MainWindow::Link::kDevices);
  check(main, "main-devices");
  emit main->linkClicked(MainWindow::Link::kGeneral);
  check(main, "main-general");
  emit main->linkClicked(MainWindow::Link::kUsers);
  check(main, "main-users");
  // Twenty nines make a wide sample for the number columns.
  const std::string number(20, '9');
  app.callList()->list().reportMode = false;  // as a new query leaves it
  app.callList()->ShowResults(
      {MakeCallRow("Линия 12", "28.12.2026", "23:58:59", "00:04:49", "101", number, number, 0),
       MakeCallRow("Город 1", "01.01.2027", "08:00:00", "10:00:00", "2048", "5550101", "", 1)});
  // The arrow takes up header width, so the caption has to fit beside it.
  app.callList()->ClickHeader(1, Qt::NoModifier);  // with its sort arrow
  emit main->linkClicked(MainWindow::Link::kOpened);
  check(main, "main-calls");
  StatisticsReply report;
  // The second row fills the columns with wide values, five-digit counts and 99:59:59, since the
  // first would fit in narrow ones.
  report.rows = {{"101", 3, "00:10:00", 2, "00:02:30", 5, "00:12:30"},
                 {"9999", 99999, "99:59:59", 99999, "99:59:59", 99999, "99:59:59"}};
  c.server.Reply('z', Encode(report));
  app.callList()->StartReport({"01.03.2026", "31.03.2026", true});
  // EXPECT and not ASSERT, as the fatal gtest macros can be used only in functions that return
  // void.
  EXPECT_TRUE(test::PumpUntil([&] { return !app.callList()->reportPending(); }));
  check(main, "main-report");
  main->hide();
  return cut;
}

// Every header, label, button and sample cell fits in this system's fonts, in the built-in
// texts and in a language whose texts are a third longer.
TEST(ConsoleScreens, NoTextIsCutInTheBuiltInOrALongerLanguage) {
  ConsoleUnderTest c;
  ConsoleApp& app = c.Start();
  SaveScreen(app.loginDialog(), "login");
  const QStringList login = test::CutTexts(app.loginDialog());
  EXPECT_TRUE(login.isEmpty()) << login.join("\n").toStdString();
  ASSERT_EQ(c.LogIn(), LoginOutcome::kAccepted);
  const QStringList builtIn = CutEverywhere(c, "");
  EXPECT_TRUE(builtIn.isEmpty()) << builtIn.join("\n").toStdString();

  Session& s = app.session();
  // Added straight to the session, after login, so that it can be chosen by name like the
  // languages the session already has.
  s.languages.push_back(test::LongerLanguage(s.languages.front(), "Длинный"));
  app.ChooseLanguage("Длинный");
  // Proves the lengthening before relying on it: the 12 letters of "ПОЛЬЗОВАТЕЛИ" gain a third,
  // their own first 4 letters "ПОЛЬ", and make 16. Without it a pass could mean that the short
  // texts were measured again.
  ASSERT_EQ(s.Text(3), "ПОЛЬЗОВАТЕЛИПОЛЬ");
  QStringList longer = CutEverywhere(c, "-longer");
  // The login dialog shows the texts remembered from the last session's language.
  LoginDialogTexts remembered;
  // Each label is wrapped as a language with a single text, lengthened by the same rule and taken
  // out again.
  for (std::string* t : {&remembered.userLabel, &remembered.passwordLabel, &remembered.serverLabel,
                         &remembered.connectButton})
    *t = test::LongerLanguage({"", {*t}}, "").texts.front();
  // The session is already open, so the dialog is given its texts directly and is not reached
  // through a new start.
  app.loginDialog()->ShowRemembered("Administrator", "localhost", remembered);
  SaveScreen(app.loginDialog(), "login-longer");
  longer << test::CutTexts(app.loginDialog());
  EXPECT_TRUE(longer.isEmpty()) << longer.join("\n").toStdString();
}

}  // namespace
}  // namespace sn::console::gui
