#pragma once
#include <QObject>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "console/playback/audio_out.h"
#include "console/playback/live_player.h"
#include "console/playback/recording_download.h"
#include "console/push_listener.h"
#include "console/session/login_exchange.h"
#include "console/session/session.h"
#include "console/session/user_files.h"

class QAction;
class QMenu;
class QPoint;
class QThread;
class QWidget;

namespace sn::console::gui {

class MainWindow;
class LoginDialog;
class AboutBox;
class RecordSelectionDialog;
class ChangePasswordDialog;
class UserDialog;
class PlayerWindow;
class DevicesPage;
class UsersPage;
class ReportPeriodDialog;
class ProgressWindow;
class CallListPage;
class GeneralPage;
class QtTranslations;

// What the console takes from its surroundings; tests replace the parts that would block
// (message boxes) or leave the machine (the shell's open).
struct ConsoleEnvironment {
  std::function<void(QWidget* parent, const QString& text)> showMessage;  // default: a box
  std::function<void(const QUrl&)> openUrl;                               // default: the shell
  // A yes/no question; default: a question box.
  std::function<bool(QWidget* parent, const QString& text, const QString& caption)> confirm;
  uint16_t serverPort = 0;   // 0: DataServerPort()
  std::string configFolder;  // "": the user's
  std::string installRoot;   // "": this program's
  std::chrono::milliseconds loginReadTimeout{10000};
  std::chrono::milliseconds connectTimeout{3000};
  std::chrono::milliseconds leaveTimeout{4000};
  // The live player's device; default: Qt Multimedia's default output.
  std::function<std::unique_ptr<AudioOut>()> makeAudioOut;
  std::chrono::milliseconds requestTimeout{4000};  // the call list's one-way requests
  int consolePort = -1;  // the push listener's: -1 ConsolePort(), 0 the system chooses
  // A query whose answer stops coming for this long returns the page to idle.
  std::chrono::milliseconds queryAnswerTimeout{120000};
  // The push listener's reads of one message (not of a query answer, which has its own).
  std::chrono::milliseconds pushReadTimeout{10000};
  // The pages' choices, each empty when cancelled: the file to save as (one call, an export)
  // with the dialog's file filter, the folder (several calls, the general page's local
  // folders), the program to play a call with. Default: file dialogs.
  std::function<QString(QWidget* parent, const QString& filter)> chooseSaveFile;
  std::function<QString(QWidget* parent)> chooseFolder;
  std::function<QString(QWidget* parent)> chooseProgram;
  // Opens a context menu at a global point and returns the chosen item; default: exec().
  std::function<QAction*(QMenu& menu, const QPoint& at)> execMenu;
  // Starts `program` with `file` as its one argument, no shell between; whether it started.
  std::function<bool(const QString& program, const QString& file)> startProgram;
  // The folder of the playback copies; "": the machine's "TempData" value of the console,
  // else the documents folder; made when missing, the cache folder when it cannot be.
  std::string tempFolder;
  std::string registryFile;     // "": the machine's settings store
  std::string documentsFolder;  // "": the user's
  std::string cacheFolder;      // "": the user's, with "Sonaro" under it
  DownloadLimits download;
};

// The running console: all its windows, the session, the login on a worker thread, and the
// one exit path that closing the main window, closing the login dialog and SIGTERM all take.
class ConsoleApp : public QObject {
  Q_OBJECT
 public:
  explicit ConsoleApp(ConsoleEnvironment environment = {});
  ~ConsoleApp() override;

  // Reads the per-user files and shows the login dialog.
  void Start();
  // Starts the login with what the dialog holds; ignored while one runs.
  void StartLogin();
  // Switches the language in use and every caption.
  void ChooseLanguage(const std::string& name);
  // Deletes the playback copies; after a login sends "j" and, when it went, writes "conlan".
  // Runs once; then finished() is emitted.
  void Shutdown();

  Session& session() { return session_; }
  const LoginDialogTexts& loginTexts() const { return loginTexts_; }
  bool loginRunning() const { return loginThread_ != nullptr; }
  const ConsoleEnvironment& environment() const { return env_; }
  // Qt's own texts as the interface's language has them.
  const QtTranslations& qtTranslations() const { return *qtTexts_; }

  MainWindow* mainWindow() const { return main_.get(); }
  LoginDialog* loginDialog() const { return login_.get(); }
  RecordSelectionDialog* recordSelection() const { return recordSelection_.get(); }
  ChangePasswordDialog* changePassword() const { return changePassword_.get(); }
  UserDialog* userDialog() const { return userDialog_.get(); }
  AboutBox* aboutBox() const { return about_.get(); }
  PlayerWindow* player() const { return player_.get(); }
  ReportPeriodDialog* reportPeriod() const { return reportPeriod_.get(); }
  ProgressWindow* progress() const { return progress_.get(); }
  DevicesPage* devicesPage() const { return devices_; }
  UsersPage* usersPage() const { return users_; }
  GeneralPage* generalPage() const { return general_; }
  // Plays the "e" stream; the push listener hands it each "e" connection.
  LivePlayer& livePlayer() { return *live_; }
  CallListPage* callList() const { return callList_; }
  // The table of pushes the listener dispatches; pages add theirs before the login.
  PushDispatch& pushes() { return *pushes_; }
  // The listener's port once it runs after the login; 0 before.
  uint16_t pushPort() const { return listener_ ? listener_->port() : 0; }
  // Every window in creation order, for the screens test and captions.
  std::vector<QWidget*> windows() const;

 signals:
  void loginFinished(sn::console::LoginOutcome outcome);
  void finished();

 private:
  void OnLoginDone(LoginResult& result);
  void ApplyTextsEverywhere();
  void StartPushListener();
  void OpenHelp();
  // Once per run: no audio output, so neither live listening nor the player is heard.
  void TellNoAudioOutput();
  QString DialogFolder() const;
  // The playback folder as the first activation finds it, made when missing; "" without one.
  std::string PlaybackFolder() const;

  ConsoleEnvironment env_;
  Session session_;
  LoginDialogTexts loginTexts_;
  QThread* loginThread_ = nullptr;
  bool shutDown_ = false;
  bool noAudioTold_ = false;
  std::unique_ptr<QtTranslations> qtTexts_;
  // Before the windows: the devices page's workers may still start the player as it closes.
  std::unique_ptr<AudioOut> audioOut_;
  std::unique_ptr<LivePlayer> live_;
  std::unique_ptr<MainWindow> main_;
  std::unique_ptr<LoginDialog> login_;
  std::unique_ptr<RecordSelectionDialog> recordSelection_;
  std::unique_ptr<ChangePasswordDialog> changePassword_;
  std::unique_ptr<UserDialog> userDialog_;
  std::unique_ptr<AboutBox> about_;
  std::unique_ptr<PlayerWindow> player_;
  std::unique_ptr<ReportPeriodDialog> reportPeriod_;
  std::unique_ptr<ProgressWindow> progress_;
  DevicesPage* devices_ = nullptr;    // owned by the main window
  UsersPage* users_ = nullptr;        // owned by the main window
  GeneralPage* general_ = nullptr;    // owned by the main window
  CallListPage* callList_ = nullptr;  // owned by the main window
  std::shared_ptr<PushDispatch> pushes_ = std::make_shared<PushDispatch>();
  std::unique_ptr<PushListener> listener_;
};

// The program: the single-instance guard "mutexsnconsole", then the console until its main
// window closes. A second start in the same logon shows "Приложение уже запущено!" and
// returns 0. Needs a QApplication.
int RunConsole(ConsoleEnvironment environment = {});

}  // namespace sn::console::gui
