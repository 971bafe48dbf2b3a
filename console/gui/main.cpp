// SNConsole: the operators' console; the login dialog first, then the main window.
#include <QApplication>

#include "common/system/program_usage.h"
#include "console/gui/console_app.h"

namespace {

constexpr const char* kUsage =
    "Usage: SNConsole [--help]\n"
    "\n"
    "The operators' console of the recording system. It asks for a user name, a password and\n"
    "the data server (port 5517, or SONARO_SERVER_PORT), then shows the recorders and lines,\n"
    "the calls, the users and the settings. One console runs per logon. The last user name,\n"
    "server and language are kept in $XDG_CONFIG_HOME/Sonaro (\"user\", \"host\", \"conlan\").\n";

}  // namespace

int main(int argc, char** argv) {
  if (const auto status = sn::CheckNoArguments(argc, argv, "SNConsole", kUsage)) return *status;
  QApplication application(argc, argv);
  return sn::console::gui::RunConsole();
}
