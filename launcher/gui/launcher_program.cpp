#include "launcher/gui/launcher_program.h"

#include <QMessageBox>
#include <QTimer>

#include "launcher/launcher_texts.h"
#include "platform/named_mutex.h"

namespace sn::launcher {

void ShowLauncherMessage(const char* text) {
  QMessageBox::information(nullptr, QStringLiteral("SNLauncher"), QString::fromUtf8(text));
}

int RunLauncher(QApplication& app, const std::vector<std::string>& args, LauncherParts& parts) {
  const StartUpResult start = RunStartUp(*parts.env, *parts.clock, args);
  if (start.plan.message == LaunchMessage::kRunAsAdministrator)
    parts.showMessage(kRunAsAdministratorText);
  if (!start.plan.showIcon) return 0;

  app.setQuitOnLastWindowClosed(false);  // the launcher has no window of its own
  LauncherTray tray(*parts.tray, *parts.env, start.facts.serviceControllable,
                    [&app] { app.exit(0); });
  if (parts.bindTray) parts.bindTray(tray);

  // The icon attempts run on a timer, so the launcher answers its events meanwhile.
  QTimer retry;
  retry.setInterval(static_cast<int>(parts.trayRetryPause.count()));
  bool gaveUp = false;
  auto attempt = [&] {
    switch (tray.TryAdd()) {
      case LauncherTray::AddStep::kAdded:
        retry.stop();
        break;
      case LauncherTray::AddStep::kRetry:
        if (!retry.isActive()) retry.start();
        break;
      case LauncherTray::AddStep::kGiveUp:
        retry.stop();
        gaveUp = true;
        app.exit(0);
        break;
    }
  };
  QObject::connect(&retry, &QTimer::timeout, attempt);
  attempt();
  if (gaveUp) return 0;

  // Consoles started from the menu are reaped once they end.
  QTimer reap;
  if (auto* system = dynamic_cast<SystemLaunchEnvironment*>(parts.env)) {
    QObject::connect(&reap, &QTimer::timeout, [system] { system->ReapEndedConsoles(); });
    reap.start(5000);
  }
  if (parts.onResident) parts.onResident(tray);
  return app.exec();
}

int RunGuardedLauncher(QApplication& app, const std::vector<std::string>& args,
                       LauncherParts& parts) {
  NamedMutex guard = NamedMutex::PerLogon(kInstanceMutexName);
  // A guard that cannot be made (no runtime folder) does not keep the launcher from working.
  if (guard.TryLockFor(Clock::Duration::zero()) == NamedMutex::Result::kTimedOut) {
    parts.showMessage(kAlreadyRunningText);
    return 0;
  }
  return RunLauncher(app, args, parts);
}

}  // namespace sn::launcher
