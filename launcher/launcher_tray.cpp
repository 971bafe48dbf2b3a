#include "launcher/launcher_tray.h"

namespace sn::launcher {

LauncherTray::LauncherTray(TrayIcon& tray, LaunchEnvironment& env, bool serviceControllable,
                           std::function<void()> quit)
    : tray_(tray), env_(env), controllable_(serviceControllable), quit_(std::move(quit)) {
  tray_.SetExitEnabled(controllable_);
}

LauncherTray::AddStep LauncherTray::TryAdd() {
  if (exiting_) return AddStep::kGiveUp;
  ++attempts_;
  if (tray_.Add()) return AddStep::kAdded;
  return attempts_ >= kTrayAddAttempts ? AddStep::kGiveUp : AddStep::kRetry;
}

void LauncherTray::OnMenuAboutToShow() {
  if (exiting_) return;
  tray_.SetExitEnabled(controllable_);
}

void LauncherTray::OnOpenConsole() {
  if (exiting_) return;
  env_.StartConsole();
}

void LauncherTray::OnExit() {
  if (exiting_ || !controllable_) return;
  env_.RequestServiceStop();
  tray_.Remove();
  exiting_ = true;
  env_.EndConsoles();
  if (quit_) quit_();
}

}  // namespace sn::launcher
