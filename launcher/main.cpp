// SNLauncher: starts the recording service (and the console) and keeps the icon with the menu
// that opens the console or stops the whole system.
#include <QApplication>

#include "common/install_path.h"
#include "launcher/gui/launcher_program.h"
#include "launcher/gui/qt_tray_icon.h"
#include "platform/registry.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  app.setWindowIcon(sn::launcher::LauncherIcon());
  std::vector<std::string> args(argv + 1, argv + argc);

  const std::string root = sn::InstallRoot();
  sn::Registry registry;
  auto service = sn::MakeServiceControl(root, registry.file());
  sn::launcher::SystemLaunchEnvironment env(root, *service, sn::SystemProcesses(), registry);
  sn::launcher::QtTrayIcon tray;

  sn::launcher::LauncherParts parts;
  parts.env = &env;
  parts.clock = &sn::SystemClock();
  parts.tray = &tray;
  parts.bindTray = [&tray](sn::launcher::LauncherTray& t) { tray.Bind(t); };
  parts.showMessage = sn::launcher::ShowLauncherMessage;
  return sn::launcher::RunGuardedLauncher(app, args, parts);
}
