#pragma once
#include <QApplication>
#include <QStringList>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/gui/console_app.h"
#include "fake_data_server.h"
#include "support/temp_dir.h"

namespace sn::test {

// The one QApplication of a console test process, on the offscreen platform.
QApplication& GuiApp();

// Runs the event loop until `condition` holds or `bound` has passed; whether it held.
bool PumpUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds bound = std::chrono::seconds(15));

// Every text a window shows: its title, labels, buttons, group boxes, list items, edits.
QStringList ShownTexts(const QWidget* window);

// Every text of `window` that does not fit the room it has, each as "where: text": shown
// labels, buttons, check boxes and group titles against their widget's width; the sections of
// shown headers against their widths and heights; the first `rows` rows of shown grids
// against their columns; and shown siblings of a fixed layout (no layout) that overlap.
QStringList CutTexts(const QWidget* window, int rows = 20);

// The built-in texts with each made a third longer, as a language of that name.
console::Language LongerLanguage(const console::Language& builtIn, const std::string& name);

// Shows the window, renders it into <build>/console-screens/<name>.png and returns the path.
std::string SaveScreen(QWidget* window, const std::string& name);

// A console wired to a fake data server (the standard login reply scripted for "a"), a
// temporary per-user folder and playback folder; message boxes and shell opens are recorded
// instead of shown.
class ConsoleUnderTest {
 public:
  ConsoleUnderTest();
  ~ConsoleUnderTest();

  console::gui::ConsoleEnvironment Environment();
  // Creates the console and shows its login dialog.
  console::gui::ConsoleApp& Start();
  // Types into the login dialog, presses "Подключиться" and waits for the outcome.
  console::LoginOutcome LogIn(const QString& user = "Administrator",
                              const QString& password = "pw");

  FakeDataServer server;
  TempDir config;
  std::vector<QString> messages;
  std::vector<QUrl> opened;
  std::vector<QString> questions;  // Yes/No questions asked, answered with confirmAnswer
  bool confirmAnswer = true;
  std::string playbackFolder() const { return config / "playback"; }
  // Called last on every environment made, for a suite's own seams.
  std::function<void(console::gui::ConsoleEnvironment&)> adjust;
  // What the folder picker and the save dialog answer ("" as cancelled), and how often each
  // was asked.
  QString chosenFolder;
  QString chosenSaveFile;
  int folderPicks = 0;
  int saveDialogs = 0;
  std::chrono::milliseconds loginReadTimeout{5000};
  std::chrono::milliseconds queryAnswerTimeout{120000};
  std::chrono::milliseconds pushReadTimeout{10000};
  std::function<std::unique_ptr<console::AudioOut>()> makeAudioOut;  // empty: the real one
  bool finished = false;
  std::unique_ptr<console::gui::ConsoleApp> app;
};

}  // namespace sn::test
