#pragma once
#include <QApplication>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "launcher/launch_environment.h"
#include "launcher/launch_startup.h"
#include "launcher/launcher_tray.h"
#include "launcher/tray_icon.h"
#include "platform/clock.h"

namespace sn::launcher {

// What the launcher runs on; the program gives the real pieces, tests fakes.
struct LauncherParts {
  LaunchEnvironment* env = nullptr;
  Clock* clock = nullptr;
  // The icon; bound to the controller once start-up decided on it.
  TrayIcon* tray = nullptr;
  std::function<void(LauncherTray&)> bindTray;
  // Shows one of the launcher's messages and returns once the user closed it.
  std::function<void(const char* text)> showMessage;
  Clock::Duration trayRetryPause = kTrayAddPause;
  // Called once the launcher is resident, before the event loop (tests drive it from here).
  std::function<void(LauncherTray&)> onResident;
};

// The whole program after the single-instance guard: start-up, then the resident icon until
// the exit command (or until the icon never came up). Returns the exit code.
int RunLauncher(QApplication& app, const std::vector<std::string>& args, LauncherParts& parts);

// The single-instance guard "mutexsnlaun" of this logon, then RunLauncher; a second launcher
// shows "Приложение уже запущено!" and returns 0 without touching the first.
int RunGuardedLauncher(QApplication& app, const std::vector<std::string>& args,
                       LauncherParts& parts);

// A message box of the launcher.
void ShowLauncherMessage(const char* text);

}  // namespace sn::launcher
