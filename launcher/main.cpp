// SNLauncher: starts the recording service (and the console) and keeps the icon with the menu
// that opens the console or stops the whole system.
#include <QApplication>
#include <cstdio>

#include "common/system/install_path.h"
#include "common/system/program_usage.h"
#include "launcher/gui/launcher_program.h"
#include "launcher/gui/qt_tray_icon.h"
#include "platform/registry.h"

namespace {

constexpr const char* kUsage =
    "Usage: SNLauncher [/avto | --help]\n"
    "\n"
    "Started by hand, starts the recording service of its install root (when this user may)\n"
    "and, with the setting \"startwithconsole\", the console a second later; then keeps an icon\n"
    "in the notification area, with the setting \"trey\", whose menu opens the console or stops\n"
    "the whole system. \"/avto\" as the first argument marks the start at logon (the autostart\n"
    "entry), which starts nothing. The settings are read from the registry store\n"
    "(SONARO_REGISTRY, default /etc/Sonaro4/registry.conf). One launcher runs per logon.\n";

}  // namespace

int main(int argc, char** argv) {
  // Only the first argument is ever looked at.
  if (argc > 1 && sn::IsHelpOption(argv[1])) {
    std::fputs(kUsage, stdout);
    return 0;
  }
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
