/*
 * Follows the console through its life at window level: login, refusal, silence of the server,
 * language change, closing, a termination signal and a second start. A scripted server answers the
 * login, and the tests compare what the windows show with the requests received and with the files
 * left in a temporary configuration directory. Those files carry state from one start to the next,
 * so some tests call Start twice on the same fixture. Replies, time-outs and the audio factory are
 * set before the step that uses them. Work done off the GUI thread shows its result only after the
 * event loop has been pumped.
 */
#include <signal.h>

#include <gtest/gtest.h>
#include <QComboBox>
#include <QPushButton>
#include <thread>

#include "common/text/text_codec.h"
#include "console/gui/calls/call_list_page.h"
#include "console/gui/console_app.h"
#include "console/gui/main_window.h"
#include "console/gui/playback/player_window.h"
#include "console/gui/qt_translations.h"
#include "console/gui/session/login_dialog.h"
#include "console/gui/term_signal.h"
#include "console/playback/recording_decoder.h"
#include "fake_audio_out.h"
#include "gui_harness.h"
#include "login_reply_fixture.h"
#include "platform/single_instance.h"

namespace sn::console::gui {
namespace {

using test::ConsoleUnderTest;
using test::PumpUntil;
using test::ShownTexts;

TEST(ConsoleWindows, ALoginShowsTheMainWindowWithTheSession) {
  ConsoleUnderTest c;
  ConsoleApp& app = c.Start();
  EXPECT_TRUE(app.loginDialog()->isVisible());
  EXPECT_FALSE(app.mainWindow()->isVisible());
  // The leading blank is there to be kept: the remembered user name is stored exactly as typed.
  ASSERT_EQ(c.LogIn(" ivanov", "secret"), LoginOutcome::kAccepted);
  EXPECT_TRUE(app.mainWindow()->isVisible());
  EXPECT_FALSE(app.loginDialog()->isVisible());
  EXPECT_TRUE(app.loginDialog()->passwordTyped().isEmpty());
  EXPECT_EQ(test::ReadWholeFile(c.config / "Sonaro/user"), " ivanov");
  EXPECT_EQ(test::ReadWholeFile(c.config / "Sonaro/host"), "127.0.0.1");
  QComboBox* list = app.mainWindow()->languageList();
  // The standard reply also has an entry at index 2 without a whole table of texts, and the list
  // does not offer it.
  ASSERT_EQ(list->count(), 2);
  EXPECT_EQ(list->itemText(1), "English");
  EXPECT_EQ(list->currentIndex(), 0);
  EXPECT_TRUE(app.mainWindow()->link(MainWindow::Link::kReport)->isEnabled());  // CTI mode
  EXPECT_TRUE(app.mainWindow()->link(MainWindow::Link::kGeneral)->isEnabled());
  EXPECT_TRUE(c.messages.empty());

  // Choosing in the list is enough: the session's language and the captions change at once, with
  // no request awaited.
  list->setCurrentIndex(1);
  EXPECT_EQ(app.session().currentLanguage, 1);
  EXPECT_EQ(app.mainWindow()->link(MainWindow::Link::kDevices)->text(), "DEVICES/LINES");
}

TEST(ConsoleWindows, ARefusalShowsText144AndTheNextAttemptWorks) {
  ConsoleUnderTest c;
  c.server.Reply('a', "0");
  ConsoleApp& app = c.Start();
  ASSERT_EQ(c.LogIn(), LoginOutcome::kRefused);
  ASSERT_EQ(c.messages.size(), 1u);
  EXPECT_EQ(c.messages[0], "Неправильное имя или пароль!");
  EXPECT_TRUE(app.loginDialog()->isVisible());
  EXPECT_TRUE(app.loginDialog()->connectButton()->isEnabled());
  // The same application and dialog are used for the second try; only the server's answer changes.
  c.server.Reply('a', test::StandardLoginReply().Bytes());
  EXPECT_EQ(c.LogIn(), LoginOutcome::kAccepted);
}

TEST(ConsoleWindows, ASilentServerShowsText145WhileTheDialogKeepsRunning) {
  ConsoleUnderTest c;
  c.server.Silent('a');
  // Short enough to end the wait quickly, and set before Start so that the login runs with it.
  c.loginReadTimeout = std::chrono::milliseconds(500);
  ConsoleApp& app = c.Start();
  app.loginDialog()->passwordEdit()->setText("pw");
  // The button is clicked directly because LogIn returns an outcome, while this test has to look
  // at the dialog during the attempt.
  app.loginDialog()->connectButton()->click();
  // The login runs off the GUI thread: the loop turns, the inputs wait disabled.
  EXPECT_TRUE(app.loginRunning());
  EXPECT_FALSE(app.loginDialog()->connectButton()->isEnabled());
  ASSERT_TRUE(PumpUntil([&] { return !c.messages.empty(); }));
  EXPECT_EQ(c.messages[0], "Ошибка соединения.");
  EXPECT_TRUE(app.loginDialog()->isVisible());
  EXPECT_TRUE(app.loginDialog()->connectButton()->isEnabled());
  EXPECT_FALSE(app.session().loggedIn);
}

TEST(ConsoleWindows, ClosingTheLoginDialogEndsWithoutALeave) {
  ConsoleUnderTest c;
  ConsoleApp& app = c.Start();
  app.loginDialog()->close();
  EXPECT_TRUE(c.finished);
  // The server is stopped before its requests are read, so that the absence of a "j" is final and
  // not just early.
  c.server.Stop();
  EXPECT_TRUE(c.server.RequestsOf('j').empty());
  // No session was opened, so there are no texts to remember for the next login dialog.
  EXPECT_FALSE(test::FileExists(c.config / "Sonaro/conlan"));
}

TEST(ConsoleWindows, ClosingTheMainWindowLeavesAndTheNextStartShowsTheRememberedTexts) {
  ConsoleUnderTest c;
  auto reply = test::StandardLoginReply();
  // With this entry alone the session falls back to the built-in table, whose texts are then the
  // ones stored on closing.
  reply.languages = {reply.languages[2]};  // no whole table: the built-in one
  c.server.Reply('a', reply.Bytes());
  c.Start();
  ASSERT_EQ(c.LogIn(), LoginOutcome::kAccepted);
  c.app->mainWindow()->close();
  EXPECT_TRUE(c.finished);
  ASSERT_TRUE(c.server.WaitForRequests('j', 1));
  // The file holds the language's name and the seven texts needed before a session exists: title,
  // three labels, button and the two error messages.
  EXPECT_EQ(test::ReadWholeFile(c.config / "Sonaro/conlan"),
            test::ConlanEntries({"Русский", "Подключение к серверу", "Имя пользователя",
                                 "Пароль пользователя", "IP адрес или имя сервера:", "Подключиться",
                                 "Ошибка соединения.", "Неправильное имя или пароль!"}));

  // The flag still stands from the first close. The second Start uses the same configuration
  // directory and so finds the remembered texts and host.
  c.finished = false;
  ConsoleApp& next = c.Start();
  const QStringList texts = ShownTexts(next.loginDialog());
  EXPECT_EQ(next.loginDialog()->windowTitle(), "Подключение к серверу");
  EXPECT_TRUE(texts.contains("Имя пользователя"));  // the table's text, not the design's "…:"
  EXPECT_TRUE(texts.contains("IP адрес или имя сервера:"));
  EXPECT_EQ(next.loginDialog()->hostTyped(), "127.0.0.1");
}

TEST(ConsoleWindows, TheChosenLanguageIsRememberedForTheLoginDialog) {
  ConsoleUnderTest c;
  c.Start();
  ASSERT_EQ(c.LogIn(), LoginOutcome::kAccepted);
  c.app->mainWindow()->languageList()->setCurrentIndex(1);
  c.app->mainWindow()->close();
  c.Start();
  // Checked before any login, so the English title can only come from the remembered texts.
  EXPECT_EQ(c.app->loginDialog()->windowTitle(), "Connect to server");
  // A refusal brings no language tables, so the message in English has to be a remembered text
  // too.
  c.server.Reply('a', "0");
  ASSERT_EQ(c.LogIn(), LoginOutcome::kRefused);
  EXPECT_EQ(c.messages.back(), "Wrong name or password!");
  c.server.Reply('a', test::StandardLoginReply().Bytes());
  ASSERT_EQ(c.LogIn(), LoginOutcome::kAccepted);
  // The choice outlives the login as well: without it the session would begin at index 0, as in
  // the first test.
  EXPECT_EQ(c.app->session().currentLanguage, 1);
}

TEST(ConsoleWindows, SigtermTakesTheExitPathOfTheWindow) {
  ConsoleUnderTest c;
  c.Start();
  ASSERT_EQ(c.LogIn(), LoginOutcome::kAccepted);
  // Must exist before the signal is raised, since the default action of SIGTERM would end the test
  // process.
  TermSignal term;
  QObject::connect(&term, &TermSignal::received, c.app.get(), &ConsoleApp::Shutdown);
  ::raise(SIGTERM);
  // The signal does not close anything by itself; the shutdown runs when the event loop is turned.
  ASSERT_TRUE(PumpUntil([&] { return c.finished; }));
  EXPECT_TRUE(c.server.WaitForRequests('j', 1));
  EXPECT_TRUE(test::FileExists(c.config / "Sonaro/conlan"));
}

TEST(ConsoleWindows, ASecondStartInTheLogonIsToldAndEndsWithZero) {
  // A private runtime directory keeps the test apart from a console that is really running in this
  // logon.
  test::TempDir runtime;
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  // Copied into a string because the pointer from getenv may no longer be valid after setenv.
  const std::string keep = saved ? saved : "";
  setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
  // Plays the running console and holds the name until the test ends, so the start below finds it
  // taken.
  SingleInstance first;
  ASSERT_EQ(first.AcquirePerLogon("mutexsnconsole"), SingleInstance::Result::kAcquired);
  ConsoleUnderTest c;
  EXPECT_EQ(RunConsole(c.Environment()), 0);
  // The variable is put back before the checks that can leave the test early, and removed if it
  // was not set, which differs from being empty.
  if (saved)
    setenv("XDG_RUNTIME_DIR", keep.c_str(), 1);
  else
    unsetenv("XDG_RUNTIME_DIR");
  ASSERT_EQ(c.messages.size(), 1u);
  EXPECT_EQ(c.messages[0], "Приложение уже запущено!");
  // The second start gives up before it contacts the server.
  EXPECT_TRUE(c.server.Requests().empty());
}

TEST(ConsoleWindows, TheLogoAndHelpOpenOnlyWhatTheyShould) {
  ConsoleUnderTest c;
  ConsoleApp& app = c.Start();
  // Only the left button opens the page, so the right press comes first, while the list of opened
  // addresses is still empty.
  emit app.mainWindow()->logoPressed(Qt::RightButton);
  EXPECT_TRUE(c.opened.empty());
  emit app.mainWindow()->logoPressed(Qt::LeftButton);
  ASSERT_EQ(c.opened.size(), 1u);
  EXPECT_EQ(c.opened[0].scheme(), "https");
  emit app.mainWindow()->linkClicked(MainWindow::Link::kHelp);  // no manual installed
  EXPECT_EQ(c.opened.size(), 1u);
  ASSERT_EQ(c.messages.size(), 1u);  // said, rather than nothing happening
  EXPECT_TRUE(c.messages[0].contains("Sonaro4 Инструкция.doc"));
  // The manual is looked up at each click, so a file that appears later is found without a
  // restart.
  test::WriteWholeFile(c.config / "Sonaro4 Инструкция.doc", "manual");
  emit app.mainWindow()->linkClicked(MainWindow::Link::kHelp);
  ASSERT_EQ(c.opened.size(), 2u);
  EXPECT_EQ(c.opened[1].toLocalFile().toStdString(), c.config / "Sonaro4 Инструкция.doc");
}

// The navigation column marks the page in view, and each page link sets its caption.
TEST(ConsoleWindows, EachLinkMarksItsPageAndSetsTheCaption) {
  ConsoleUnderTest c;
  ConsoleApp& app = c.Start();
  ASSERT_EQ(c.LogIn(), LoginOutcome::kAccepted);
  MainWindow* w = app.mainWindow();
  using L = MainWindow::Link;
  // Collects every marked link instead of testing the expected one, so a mark left behind on the
  // previous page makes the comparison fail. It also checks that each link has one of the two
  // known colours.
  const auto marked = [&] {
    std::vector<L> navy;
    for (L l : {L::kDevices, L::kGeneral, L::kUsers, L::kRecords, L::kHelp, L::kAbout}) {
      const QColor colour = w->linkColour(l);
      EXPECT_TRUE(colour == MainWindow::kCurrentLinkColour || colour == QColor(Qt::black));
      if (colour == MainWindow::kCurrentLinkColour) navy.push_back(l);
    }
    return navy;
  };
  EXPECT_EQ(marked(), std::vector<L>{L::kDevices});
  app.callList()->ShowResults(
      {MakeCallRow("Линия 1", "05.01.2026", "10:00:00", "", "", "", "", 0)});
  EXPECT_EQ(w->windowTitle(), "SNConsole - 1 Записей");
  const struct {
    L link;
    L marked;
    MainWindow::Page page;
  } steps[] = {
      {L::kUsers, L::kUsers, MainWindow::Page::kUsers},
      {L::kOpened, L::kRecords, MainWindow::Page::kCalls},
      {L::kGeneral, L::kGeneral, MainWindow::Page::kGeneral},
      {L::kDevices, L::kDevices, MainWindow::Page::kDevices},
  };
  for (const auto& step : steps) {
    // The caption is spoiled before each step. Otherwise the first step would leave "SNConsole"
    // standing and the later ones would pass without setting it.
    w->setWindowTitle("SNConsole - 1 Записей");
    emit w->linkClicked(step.link);
    EXPECT_EQ(w->currentPage(), step.page);
    EXPECT_EQ(marked(), std::vector<L>{step.marked});
    EXPECT_EQ(w->windowTitle(), "SNConsole");
  }
}

// Qt's own buttons and dialogs speak the interface's language, and follow a switch.
TEST(ConsoleWindows, QtsOwnTextsFollowTheInterfacesLanguage) {
  ConsoleUnderTest c;
  ConsoleApp& app = c.Start();
  // Russian is in force before a login, from the first start on.
  EXPECT_EQ(app.qtTranslations().code(), "ru");
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), "&Да");
  ASSERT_EQ(c.LogIn(), LoginOutcome::kAccepted);
  app.ChooseLanguage("English");
  // The code is empty for English because Qt's source texts are English already and need no
  // translation.
  EXPECT_EQ(app.qtTranslations().code(), "");
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), "&Yes");
  app.ChooseLanguage("Русский");
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), "&Да");
}

// Without an audio output the operator hears of it once, from the player or live listening.
TEST(ConsoleWindows, NoAudioOutputIsToldOnce) {
  ConsoleUnderTest c;
  c.makeAudioOut = []() -> std::unique_ptr<AudioOut> {
    auto out = std::make_unique<test::FakeAudioOut>();
    // The device exists but refuses to open, which is how a machine without sound output is
    // imitated for both players.
    out->opens = false;
    return out;
  };
  ConsoleApp& app = c.Start();
  ASSERT_EQ(c.LogIn(), LoginOutcome::kAccepted);
  // A live "e" stream, read on the listener's thread.
  app.livePlayer().Start(Family::kVb);
  // The reader returns false at once, so the stream ends without data; the failing device is
  // reported all the same. The message is shown by the GUI thread, hence the pumping below.
  std::thread stream([&] { app.livePlayer().Run([](char*, size_t) { return false; }); });
  stream.join();
  ASSERT_TRUE(PumpUntil([&] { return !c.messages.empty(); }));
  app.livePlayer().Stop();
  PlayerWindow* player = app.player();
  // Two recordings, so that both a repeat by the player and one after live listening would show up
  // as an extra message.
  for (int i = 0; i < 2; ++i) {
    DecodedRecording media;
    media.format = {1, 8000, 16};
    // 1600 zero bytes at 16 bits and 8000 samples a second are 800 samples, a tenth of a second of
    // silence.
    media.pcm.assign(1600, '\0');
    player->PlayRecording(std::move(media), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return player->media().deviceFailed(); }));
    // Called by hand so that the player takes notice of the failed device now and not at the
    // timer's next turn.
    player->Tick();
  }
  // The whole list is compared, so a second message of any kind fails the test.
  EXPECT_EQ(c.messages,
            std::vector<QString>{"Нет устройства вывода звука: записи не будут слышны."});
  EXPECT_FALSE(player->timer()->isActive());
  player->close();
}

}  // namespace
}  // namespace sn::console::gui
