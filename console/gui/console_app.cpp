#include "console/gui/console_app.h"

#include "console/gui/calls/call_list_page.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <cstdio>
#include <filesystem>

#include "common/protocol/server_probe.h"
#include "common/settings/language_table.h"
#include "common/system/install_path.h"
#include "console/devices/live_push.h"
#include "console/gui/about_box.h"
#include "console/gui/console_dialogs.h"
#include "console/gui/devices/devices_page.h"
#include "console/gui/gui_text.h"
#include "console/gui/main_window.h"
#include "console/gui/pictures.h"
#include "console/gui/playback/player_window.h"
#include "console/gui/playback/qt_audio_out.h"
#include "console/gui/qt_translations.h"
#include "console/gui/session/login_dialog.h"
#include "console/gui/settings/general_page.h"
#include "console/gui/settings/users_page.h"
#include "console/gui/term_signal.h"
#include "console/playback/playback_folder.h"
#include "console/session/language_choice.h"
#include "console/session/peer_check.h"
#include "console/session/session_exit.h"
#include "platform/registry.h"
#include "platform/single_instance.h"

namespace sn::console::gui {
namespace {

constexpr const char* kManualName = "Sonaro4 Инструкция.doc";
// The language tables have no texts for these two notices.
constexpr const char* kNoManualText = "Руководство не установлено: ";
constexpr const char* kNoAudioOutputText = "Нет устройства вывода звука: записи не будут слышны.";

void ShowMessageBox(QWidget* parent, const QString& text) {
  QMessageBox::warning(parent, "SNConsole", text);
}

// `startFolder` gives the folder the file dialogs open in.
ConsoleEnvironment WithDefaults(ConsoleEnvironment env, std::function<QString()> startFolder) {
  if (!env.showMessage) env.showMessage = ShowMessageBox;
  if (!env.confirm)
    env.confirm = [](QWidget* parent, const QString& text, const QString& caption) {
      return QMessageBox::question(parent, caption, text, QMessageBox::Yes | QMessageBox::No) ==
             QMessageBox::Yes;
    };
  if (!env.makeAudioOut) env.makeAudioOut = [] { return std::make_unique<QtAudioOut>(); };
  if (!env.openUrl) env.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
  if (!env.chooseSaveFile)
    env.chooseSaveFile = [startFolder](QWidget* parent, const QString& filter) {
      return QFileDialog::getSaveFileName(parent, QString(), startFolder(), filter);
    };
  if (!env.chooseFolder)
    env.chooseFolder = [startFolder](QWidget* parent) {
      return QFileDialog::getExistingDirectory(parent, QString(), startFolder());
    };
  if (!env.chooseProgram)
    env.chooseProgram = [](QWidget* parent) {
      return QFileDialog::getOpenFileName(parent, QString(), "/usr/bin");
    };
  if (!env.startProgram)
    env.startProgram = [](const QString& program, const QString& file) {
      return QProcess::startDetached(program, {file});
    };
  if (env.serverPort == 0) env.serverPort = DataServerPort();
  if (env.configFolder.empty()) env.configFolder = ConsoleConfigFolder();
  if (env.installRoot.empty()) env.installRoot = InstallRoot();
  if (env.registryFile.empty()) env.registryFile = Registry::DefaultFile();
  if (env.documentsFolder.empty())
    env.documentsFolder =
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString();
  if (env.cacheFolder.empty())
    env.cacheFolder =
        QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation).toStdString() +
        "/Sonaro";
  return env;
}

}  // namespace

ConsoleApp::ConsoleApp(ConsoleEnvironment environment)
    : env_(WithDefaults(std::move(environment), [this] { return DialogFolder(); })) {
  qtTexts_ = std::make_unique<QtTranslations>();
  audioOut_ = env_.makeAudioOut();
  live_ = std::make_unique<LivePlayer>(*audioOut_);
  // The stream is still read and dropped so that listening can be switched off and on; the
  // operator is told once that nothing can be heard.
  live_->onOpenFailed = [this] {
    std::fprintf(stderr, "SNConsole: no audio output for live listening\n");
    QMetaObject::invokeMethod(
        this, [this] { TellNoAudioOutput(); }, Qt::QueuedConnection);
  };
  main_ = std::make_unique<MainWindow>();
  login_ = std::make_unique<LoginDialog>();
  recordSelection_ = std::make_unique<RecordSelectionDialog>();
  changePassword_ = std::make_unique<ChangePasswordDialog>();
  userDialog_ = std::make_unique<UserDialog>();
  about_ = std::make_unique<AboutBox>();
  player_ = std::make_unique<PlayerWindow>(env_.makeAudioOut());
  reportPeriod_ = std::make_unique<ReportPeriodDialog>();
  progress_ = std::make_unique<ProgressWindow>();
  connect(player_.get(), &PlayerWindow::noAudioOutput, this, &ConsoleApp::TellNoAudioOutput);
  auto server = [this] {
    ServerAddress to;
    to.host = session_.serverHost;
    to.port = env_.serverPort;
    to.connectTimeout = env_.connectTimeout;
    return to;
  };
  DevicesPageEnvironment pageEnv;
  pageEnv.server = server;
  pageEnv.showMessage = env_.showMessage;
  pageEnv.confirm = env_.confirm;
  pageEnv.listenStarting = [this](Family family) { live_->Start(family); };
  pageEnv.listenStopped = [this] { live_->Stop(); };
  devices_ = new DevicesPage(session_, std::move(pageEnv));
  main_->SetPage(MainWindow::Page::kDevices, devices_);
  devices_->RegisterPushes(*pushes_);
  AddLiveAudio(*pushes_, *live_);
  UsersPageEnvironment usersEnv;
  usersEnv.server = server;
  usersEnv.showMessage = env_.showMessage;
  users_ = new UsersPage(session_, userDialog_.get(), changePassword_.get(), std::move(usersEnv));
  main_->SetPage(MainWindow::Page::kUsers, users_);
  GeneralPageEnvironment generalEnv;
  generalEnv.server = [this, server] {
    ServerAddress to = server();
    to.readTimeout = env_.requestTimeout;
    return to;
  };
  generalEnv.showMessage = env_.showMessage;
  generalEnv.chooseFolder = env_.chooseFolder;
  general_ = new GeneralPage(session_, std::move(generalEnv));
  main_->SetPage(MainWindow::Page::kGeneral, general_);
  callList_ = new CallListPage(session_, env_, *recordSelection_, *progress_, *player_, *main_);
  main_->SetPage(MainWindow::Page::kCalls, callList_);
  callList_->RegisterPushes(*pushes_);
  connect(reportPeriod_.get(), &QDialog::accepted, this,
          [this] { callList_->StartReport(reportPeriod_->Selection()); });

  connect(login_.get(), &LoginDialog::loginRequested, this, &ConsoleApp::StartLogin);
  connect(login_.get(), &LoginDialog::closedByUser, this, [this] {
    if (!main_->isVisible()) Shutdown();
  });
  connect(main_.get(), &MainWindow::closing, this, &ConsoleApp::Shutdown);
  connect(main_.get(), &MainWindow::languageChosen, this,
          [this](const QString& name) { ChooseLanguage(name.toStdString()); });
  connect(main_.get(), &MainWindow::logoPressed, this, [this](Qt::MouseButton button) {
    if (button == Qt::LeftButton) env_.openUrl(QUrl(kMakerWebAddress));
  });
  connect(about_.get(), &AboutBox::webAddressClicked, this,
          [this] { env_.openUrl(QUrl(kMakerWebAddress)); });
  connect(about_.get(), &AboutBox::mailAddressClicked, this,
          [this] { env_.openUrl(QUrl(QString("mailto:") + kSupportMailAddress)); });
  connect(main_.get(), &MainWindow::linkClicked, this, [this](MainWindow::Link link) {
    using L = MainWindow::Link;
    using P = MainWindow::Page;
    switch (link) {
      case L::kDevices:
        main_->setWindowTitle("SNConsole");
        main_->ShowPage(P::kDevices);
        break;
      case L::kGeneral:
        general_->Fill();  // unsaved edits of an earlier visit are dropped
        main_->setWindowTitle("SNConsole");
        main_->ShowPage(P::kGeneral);
        break;
      case L::kUsers:
        main_->setWindowTitle("SNConsole");
        main_->ShowPage(P::kUsers);
        break;
      case L::kOpened:
        if (!callList_->callListShown() && !callList_->list().reportMode) break;
        main_->setWindowTitle(callList_->list().reportMode ? Qs(callList_->reportCaption())
                                                           : QString("SNConsole"));
        main_->ShowPage(P::kCalls);
        break;
      case L::kNewQuery:
        callList_->OpenQueryDialog();
        break;
      case L::kReport:
        reportPeriod_->open();
        break;
      case L::kHelp:
        OpenHelp();
        break;
      case L::kAbout:
        about_->exec();
        break;
      case L::kRecords:
        callList_->ClearSelection();
        break;
    }
  });
}

ConsoleApp::~ConsoleApp() {
  live_->Terminate();  // a live run waiting for the device lets its connection go
  listener_.reset();   // no push reaches a page being destroyed
  if (loginThread_ != nullptr) loginThread_->wait();
  session_.WipePassword();
}

std::vector<QWidget*> ConsoleApp::windows() const {
  return {main_.get(),           login_.get(),        recordSelection_.get(),
          changePassword_.get(), userDialog_.get(),   about_.get(),
          player_.get(),         reportPeriod_.get(), progress_.get()};
}

void ConsoleApp::Start() {
  EnsureConsoleConfigFolder(env_.configFolder);
  const std::string& folder = env_.configFolder;
  loginTexts_ = LoginDialogTexts{};
  ReadConlan(folder + "/conlan", loginTexts_);
  qtTexts_->Apply(loginTexts_.rememberedLanguage.empty() ? std::string(kBuiltInLanguageName)
                                                         : loginTexts_.rememberedLanguage);
  login_->ShowRemembered(ReadRememberedText(folder + "/user"), ReadRememberedText(folder + "/host"),
                         loginTexts_);
  login_->show();
}

void ConsoleApp::StartLogin() {
  if (loginThread_ != nullptr || shutDown_) return;
  const std::string& folder = env_.configFolder;
  if (EnsureConsoleConfigFolder(folder)) {
    WriteRememberedText(folder + "/user", login_->userTyped().toStdString());
    WriteRememberedText(folder + "/host", login_->hostTyped().toStdString());
  }
  LoginInput input;
  input.userTyped = login_->userTyped().toStdString();
  input.passwordTyped = login_->passwordTyped().toStdString();
  input.hostTyped = login_->hostTyped().toStdString();
  input.port = env_.serverPort;
  input.rememberedLanguage = loginTexts_.rememberedLanguage;
  input.connectTimeout = env_.connectTimeout;
  input.readTimeout = env_.loginReadTimeout;

  auto result = std::make_shared<LoginResult>();
  login_->SetBusy(true);
  loginThread_ = QThread::create([input, result]() mutable {
    *result = RunLogin(input);
    Session wipe;  // the typed password leaves memory with the worker
    wipe.loginPassword = std::move(input.passwordTyped);
    wipe.WipePassword();
  });
  connect(loginThread_, &QThread::finished, this, [this, result] {
    loginThread_->deleteLater();
    loginThread_ = nullptr;
    OnLoginDone(*result);
  });
  loginThread_->start();
}

void ConsoleApp::OnLoginDone(LoginResult& result) {
  login_->SetBusy(false);
  if (shutDown_) return;
  switch (result.outcome) {
    case LoginOutcome::kRefused:
      env_.showMessage(login_.get(), Qs(loginTexts_.loginRefusedText));
      break;
    case LoginOutcome::kConnectionError:
      std::fprintf(stderr, "SNConsole: login failed: %s\n", result.detail.c_str());
      env_.showMessage(login_.get(), Qs(loginTexts_.connectErrorText));
      break;
    case LoginOutcome::kAccepted: {
      session_ = std::move(result.session);
      login_->ClearPassword();
      session_.tempFolder = PlaybackFolder();
      ApplyTextsEverywhere();
      main_->ShowSession(session_);
      StartPushListener();
      login_->hide();
      main_->show();
      break;
    }
  }
  emit loginFinished(result.outcome);
}

void ConsoleApp::StartPushListener() {
  if (listener_) return;
  PushListener::Options o;
  o.port = env_.consolePort < 0 ? ConsolePort() : static_cast<uint16_t>(env_.consolePort);
  o.readTimeout = env_.pushReadTimeout;
  const std::vector<std::string> server = Ipv4AddressesOf(session_.serverHost);
  const bool local = session_.serverIsLocal;
  o.peerAllowed = [server, local](const std::string& peer) {
    return IsServerPeer(peer, server, local);
  };
  listener_ = std::make_unique<PushListener>(o, pushes_);
  try {
    listener_->Start();
  } catch (const std::exception& e) {
    // The console works without pushes; the operator sees no live changes.
    std::fprintf(stderr, "SNConsole: cannot listen for pushes on port %u: %s\n",
                 static_cast<unsigned>(o.port), e.what());
    listener_.reset();
  }
}

void ConsoleApp::ChooseLanguage(const std::string& name) {
  if (!session_.loggedIn) return;
  ApplyLanguage(session_, name);
  ApplyTextsEverywhere();
}

void ConsoleApp::ApplyTextsEverywhere() {
  const int current = session_.currentLanguage;
  qtTexts_->Apply(current >= 0 && current < static_cast<int>(session_.languages.size())
                      ? session_.languages[current].name
                      : std::string(kBuiltInLanguageName));
  main_->ApplyTexts(session_);
  about_->ApplyTexts(session_);
  for (TextedDialog* d : std::initializer_list<TextedDialog*>{
           recordSelection_.get(), changePassword_.get(), userDialog_.get(), player_.get(),
           reportPeriod_.get(), progress_.get()})
    d->ApplyTexts(session_);
  reportPeriod_->ApplyKinds(session_);
}

std::string ConsoleApp::PlaybackFolder() const {
  const std::string chosen =
      !env_.tempFolder.empty()
          ? env_.tempFolder
          : ConfiguredPlaybackFolder(Registry(env_.registryFile), env_.documentsFolder);
  std::string error;
  const std::string folder = PreparePlaybackFolder(chosen, env_.cacheFolder, &error);
  if (folder.empty())
    std::fprintf(stderr, "SNConsole: no folder for playback: %s\n", error.c_str());
  return folder;
}

QString ConsoleApp::DialogFolder() const {
  // Never the program's working folder: the playback folder, else the documents folder.
  return Qs(session_.tempFolder.empty() ? env_.documentsFolder : session_.tempFolder);
}

void ConsoleApp::OpenHelp() {
  const std::string manual = env_.installRoot + kManualName;
  if (std::filesystem::exists(manual))
    env_.openUrl(QUrl::fromLocalFile(Qs(manual)));
  else
    env_.showMessage(main_.get(), QString(kNoManualText) + kManualName);
}

void ConsoleApp::TellNoAudioOutput() {
  if (noAudioTold_ || shutDown_) return;
  noAudioTold_ = true;
  env_.showMessage(main_.get(), kNoAudioOutputText);
}

void ConsoleApp::Shutdown() {
  if (shutDown_) return;
  shutDown_ = true;
  if (loginThread_ != nullptr) loginThread_->wait();
  live_->Terminate();
  if (listener_) listener_->Stop();
  player_->CloseMedia();
  const ExitReport report =
      EndSession(session_, env_.serverPort, env_.configFolder, env_.leaveTimeout);
  if (!report.error.empty())
    std::fprintf(stderr, "SNConsole: the leave did not reach %s: %s\n", session_.serverHost.c_str(),
                 report.error.c_str());
  for (QWidget* w : windows()) w->hide();
  emit finished();
}

int RunConsole(ConsoleEnvironment environment) {
  SingleInstance guard;
  if (guard.AcquirePerLogon("mutexsnconsole") == SingleInstance::Result::kAlreadyRunning) {
    (environment.showMessage ? environment.showMessage : ShowMessageBox)(
        nullptr, "Приложение уже запущено!");
    return 0;
  }
  QApplication::setQuitOnLastWindowClosed(false);
  ConsoleApp app(std::move(environment));
  TermSignal term;
  QObject::connect(&term, &TermSignal::received, &app, &ConsoleApp::Shutdown);
  QObject::connect(&app, &ConsoleApp::finished, qApp, &QCoreApplication::quit,
                   Qt::QueuedConnection);
  app.Start();
  QApplication::exec();
  return 0;
}

}  // namespace sn::console::gui
