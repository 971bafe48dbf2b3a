#pragma once
#include <QObject>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "console/login_exchange.h"
#include "console/session.h"
#include "console/user_files.h"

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
class ReportPeriodDialog;
class ProgressWindow;

// What the console takes from its surroundings; tests replace the parts that would block
// (message boxes) or leave the machine (the shell's open).
struct ConsoleEnvironment {
  std::function<void(QWidget* parent, const QString& text)> showMessage;  // default: a box
  std::function<void(const QUrl&)> openUrl;                               // default: the shell
  uint16_t serverPort = 0;                                                // 0: DataServerPort()
  std::string configFolder;                                               // "": the user's
  std::string installRoot;                                                // "": this program's
  std::chrono::milliseconds loginReadTimeout{10000};
  std::chrono::milliseconds connectTimeout{3000};
  std::chrono::milliseconds leaveTimeout{4000};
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

  MainWindow* mainWindow() const { return main_.get(); }
  LoginDialog* loginDialog() const { return login_.get(); }
  RecordSelectionDialog* recordSelection() const { return recordSelection_.get(); }
  ChangePasswordDialog* changePassword() const { return changePassword_.get(); }
  UserDialog* userDialog() const { return userDialog_.get(); }
  AboutBox* aboutBox() const { return about_.get(); }
  PlayerWindow* player() const { return player_.get(); }
  ReportPeriodDialog* reportPeriod() const { return reportPeriod_.get(); }
  ProgressWindow* progress() const { return progress_.get(); }
  // Every window in creation order, for the screens test and captions.
  std::vector<QWidget*> windows() const;

 signals:
  void loginFinished(sn::console::LoginOutcome outcome);
  void finished();

 private:
  void OnLoginDone(LoginResult& result);
  void ApplyTextsEverywhere();
  void OpenHelp();

  ConsoleEnvironment env_;
  Session session_;
  LoginDialogTexts loginTexts_;
  QThread* loginThread_ = nullptr;
  bool shutDown_ = false;
  std::unique_ptr<MainWindow> main_;
  std::unique_ptr<LoginDialog> login_;
  std::unique_ptr<RecordSelectionDialog> recordSelection_;
  std::unique_ptr<ChangePasswordDialog> changePassword_;
  std::unique_ptr<UserDialog> userDialog_;
  std::unique_ptr<AboutBox> about_;
  std::unique_ptr<PlayerWindow> player_;
  std::unique_ptr<ReportPeriodDialog> reportPeriod_;
  std::unique_ptr<ProgressWindow> progress_;
};

// The program: the single-instance guard "mutexsnconsole", then the console until its main
// window closes. A second start in the same logon shows "Приложение уже запущено!" and
// returns 0. Needs a QApplication.
int RunConsole(ConsoleEnvironment environment = {});

}  // namespace sn::console::gui
