#pragma once
#include <functional>

#include "launcher/launch_environment.h"
#include "launcher/tray_icon.h"
#include "platform/clock.h"

namespace sn::launcher {

// Attempts to put the icon up, one per timer tick.
inline constexpr int kTrayAddAttempts = 600;
inline constexpr Clock::Duration kTrayAddPause{500};

// The resident launcher: the icon, its menu and the exit command.
class LauncherTray {
 public:
  enum class AddStep {
    kAdded,
    kRetry,   // try again after kTrayAddPause
    kGiveUp,  // every attempt failed: end rather than stay resident without an icon
  };

  // `quit` ends the launcher's event loop.
  LauncherTray(TrayIcon& tray, LaunchEnvironment& env, bool serviceControllable,
               std::function<void()> quit);

  AddStep TryAdd();
  int attempts() const { return attempts_; }

  // Before the menu opens: "Выход" is enabled exactly when the service is controllable.
  void OnMenuAboutToShow();
  // "Открыть " and a double click on the icon.
  void OnOpenConsole();
  // "Выход": the service is asked to stop (without waiting; it ends the manager and the data
  // server itself), the icon goes, the consoles of this root and user are ended, the launcher
  // quits.
  void OnExit();

  bool exiting() const { return exiting_; }

 private:
  TrayIcon& tray_;
  LaunchEnvironment& env_;
  bool controllable_;
  std::function<void()> quit_;
  int attempts_ = 0;
  bool exiting_ = false;
};

}  // namespace sn::launcher
