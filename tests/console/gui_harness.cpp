#include "gui_harness.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <chrono>
#include <filesystem>

#include "console/gui/login_dialog.h"
#include "login_reply_fixture.h"

namespace sn::test {

QApplication& GuiApp() {
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "test_console";
    static char* argv[] = {name, nullptr};
    auto* a = new QApplication(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    return a;
  }();
  return *app;
}

bool PumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds bound) {
  GuiApp();
  const auto end = std::chrono::steady_clock::now() + bound;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(2);
  }
  return true;
}

QStringList ShownTexts(const QWidget* window) {
  QStringList texts{window->windowTitle()};
  for (const QWidget* w : window->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(window)) continue;
    if (auto* l = qobject_cast<const QLabel*>(w)) texts << l->text();
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) texts << b->text();
    if (auto* g = qobject_cast<const QGroupBox*>(w)) texts << g->title();
    if (auto* e = qobject_cast<const QLineEdit*>(w)) texts << e->text();
    if (auto* c = qobject_cast<const QComboBox*>(w))
      for (int i = 0; i < c->count(); ++i) texts << c->itemText(i);
  }
  return texts;
}

std::string SaveScreen(QWidget* window, const std::string& name) {
  const QString folder = QString(SN_BINARY_DIR) + "/console-screens";
  QDir().mkpath(folder);
  window->show();
  QApplication::processEvents();
  const QString path = folder + "/" + QString::fromStdString(name) + ".png";
  window->grab().save(path);
  return path.toStdString();
}

ConsoleUnderTest::ConsoleUnderTest() {
  GuiApp();
  server.Reply('a', StandardLoginReply().Bytes());
}

ConsoleUnderTest::~ConsoleUnderTest() {
  app.reset();
  server.Stop();
}

console::gui::ConsoleEnvironment ConsoleUnderTest::Environment() {
  console::gui::ConsoleEnvironment env;
  env.showMessage = [this](QWidget*, const QString& text) { messages.push_back(text); };
  env.openUrl = [this](const QUrl& url) { opened.push_back(url); };
  env.confirm = [this](QWidget*, const QString& text, const QString&) {
    questions.push_back(text);
    return confirmAnswer;
  };
  env.chooseFolder = [this](QWidget*) {
    ++folderPicks;
    return chosenFolder;
  };
  env.chooseSaveFile = [this](QWidget*, const QString&) {
    ++saveDialogs;
    return chosenSaveFile;
  };
  env.requestTimeout = std::chrono::milliseconds(2000);
  env.consolePort = 0;
  env.serverPort = server.port();
  env.configFolder = config / "Sonaro";
  env.installRoot = config.path() + "/";
  env.loginReadTimeout = loginReadTimeout;
  env.queryAnswerTimeout = queryAnswerTimeout;
  env.pushReadTimeout = pushReadTimeout;
  env.connectTimeout = std::chrono::milliseconds(2000);
  env.leaveTimeout = std::chrono::milliseconds(2000);
  std::filesystem::create_directories(playbackFolder());
  env.tempFolder = playbackFolder();
  if (makeAudioOut) env.makeAudioOut = makeAudioOut;
  if (adjust) adjust(env);
  return env;
}

console::gui::ConsoleApp& ConsoleUnderTest::Start() {
  app = std::make_unique<console::gui::ConsoleApp>(Environment());
  QObject::connect(app.get(), &console::gui::ConsoleApp::finished, [this] { finished = true; });
  app->Start();
  return *app;
}

console::LoginOutcome ConsoleUnderTest::LogIn(const QString& user, const QString& password) {
  auto* dialog = app->loginDialog();
  dialog->userEdit()->setText(user);
  dialog->passwordEdit()->setText(password);
  dialog->hostEdit()->setText("127.0.0.1");
  bool done = false;
  console::LoginOutcome outcome = console::LoginOutcome::kConnectionError;
  auto connection = QObject::connect(app.get(), &console::gui::ConsoleApp::loginFinished,
                                     [&](console::LoginOutcome o) {
                                       outcome = o;
                                       done = true;
                                     });
  dialog->connectButton()->click();
  PumpUntil([&] { return done; });
  QObject::disconnect(connection);
  return outcome;
}

}  // namespace sn::test

// Fontconfig keeps its caches until exit by design; that is no leak of ours.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
