#include "server/server_app.h"

#include <sys/stat.h>
#include <unistd.h>

#include "common/protocol/server_probe.h"
#include "common/system/install_path.h"
#include "platform/autorun.h"
#include "platform/database.h"
#include "platform/folder_entries.h"
#include "platform/registry.h"
#include "server/requests/login.h"

namespace sn::server {
namespace {

constexpr const char* kRestartMarker = "restart";
constexpr const char* kLockFile = "/.locks/SNHttp";

bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

std::string Parent(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

}  // namespace

ServerApp::Options ServerApp::Defaults() {
  Options o;
  o.installRoot = InstallRoot();
  o.ownFolder = Parent(OwnExecutablePath());
  o.port = DataServerPort();
  o.consolePort = ConsolePort();
  o.registryFile = Registry::DefaultFile();
  o.autostartFolder = Autorun::DefaultFolder();
  return o;
}

ServerApp::ServerApp(Options options) : options_(std::move(options)) {
  managerDir_ = options_.installRoot + "SNManager";
  options_.pushes.port = options_.consolePort;
  state_ = std::make_unique<ServerState>(
      ServerState::Paths{options_.installRoot, managerDir_, options_.ownFolder},
      ServiceLog(managerDir_), options_.limits, options_.pushes);
  state_->consoles.peerOwners = options_.peerOwners ? options_.peerOwners : &ownPeerOwners_;
  Processes& processes = options_.processes ? *options_.processes : SystemProcesses();
  state_->cti = std::make_unique<CtiMode>(
      *state_, [state = state_.get()] { return StartCtiMonitor(*state); }, processes);
  state_->switchCti = [this](bool ctiMode) {
    state_->cti->Apply(ctiMode ? CtiMode::kCtiNumberMode : 0);
  };
  ServiceControl* service = options_.service;
  if (!service) {
    ownService_ = MakeServiceControl(options_.installRoot, options_.registryFile);
    service = ownService_.get();
  }
  state_->host = std::make_unique<HostSettings>(
      HostSettings::Paths{options_.registryFile, options_.autostartFolder,
                          options_.installRoot + "SNService/SNLauncher"},
      *service);
}

ServerApp::~ServerApp() {
  Stop();
}

ServerApp::StartResult ServerApp::Start() {
  ::mkdir((managerDir_ + "/.locks").c_str(), 0770);
  if (instance_.Acquire(managerDir_ + kLockFile) != SingleInstance::Result::kAcquired) {
    state_->log.Write("SNHttp уже запущен для " + options_.installRoot + ": второй не запускается");
    return StartResult::kAlreadyRunning;
  }
  RestoreConsoles();
  state_->data.settingsFile.Load(
      state_->data.settings);  // a missing or damaged file is logged there
  LoadLanguages();
  try {
    DummySlot(state_->data);
  } catch (const std::exception&) {
    // No memory for the hash now: the first unknown name makes it.
  }
  dispatcher_ = std::make_unique<Dispatcher>(*state_, state_->data, state_->consoles);
  AddRequestHandlers(*dispatcher_, *state_);
  workers_ = StartWatchers(*state_);
  StartCti();

  TcpServer::Options listen =
      ListenerOptions(options_.listener, options_.timeouts, state_->consoles);
  listen.port = options_.port;
  listener_ = std::make_unique<TcpServer>(
      listen, [this](TcpStream& connection) { dispatcher_->Serve(connection); });
  try {
    listener_->Start();
  } catch (const TcpError& e) {
    state_->log.Write(std::string("SNHttp: порт занят, второй сервер не запускается: ") + e.what());
    listener_.reset();
    return StartResult::kNoListener;
  }
  return StartResult::kStarted;
}

void ServerApp::RestoreConsoles() {
  const std::string marker = managerDir_ + "/" + kRestartMarker;
  const std::string ondata = state_->consoles.list.path();
  if (!Exists(marker)) {
    // A list left from a run that ended without the watchdog's marker is stale.
    ::unlink(ondata.c_str());
    return;
  }
  if (const std::optional<std::string> bytes = ReadRegularFile(ondata)) {
    std::optional<std::vector<ConsoleEntry>> entries = DecodeConsoleList(*bytes);
    if (!entries)
      state_->log.Write("Файл " + ondata + " повреждён: список консолей не восстановлен");
    state_->consoles.list.Restore(entries.value_or(std::vector<ConsoleEntry>{}));
  }
  ::unlink(marker.c_str());
}

void ServerApp::LoadLanguages() {
  const std::string path = managerDir_ + "/Language.mdb";
  try {
    Database db = Database::Open(path);
    state_->data.languages = ReadLanguageTable(db);
  } catch (const std::exception& e) {
    state_->log.Write("Не удалось прочитать " + path + ": " + e.what());
  }
}

void ServerApp::StartCti() {
  const std::string marker = managerDir_ + "/" + kRestartMarker;
  if (Exists(marker)) {
    // The watchdog marked the server again while it was starting: no CTI this time.
    ::unlink(marker.c_str());
    state_->log.Write("Метка restart появилась при запуске SNHttp: CTI не запускается");
    return;
  }
  int32_t numberMode = 0;
  {
    std::lock_guard lock(state_->data.dataLock);
    numberMode = state_->data.settings.general.numberMode;
  }
  state_->cti->Apply(numberMode);
}

pid_t ServerApp::ctiPid() const {
  return state_->cti->connectorPid();
}

void ServerApp::Stop() {
  if (listener_) listener_->Stop();
  listener_.reset();
  state_->live.listening.StopAll();
  state_->cti->EndMonitor();
  workers_.clear();
  state_->consoles.pushes.Stop();
}

int ServerApp::Run(std::stop_token stop) {
  if (Start() != StartResult::kStarted) return 1;
  std::mutex mu;
  std::condition_variable_any cv;
  std::unique_lock lock(mu);
  cv.wait(lock, stop, [] { return false; });
  Stop();
  return 0;
}

}  // namespace sn::server
