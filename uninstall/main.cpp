// Uninstall: removes the chosen components of the install root it lies in.
#include <unistd.h>

#include <QApplication>
#include <QMessageBox>

#include "common/system/install_path.h"
#include "common/system/program_usage.h"
#include "platform/autorun.h"
#include "platform/registry.h"
#include "platform/service_control.h"
#include "uninstall/gui/uninstall_wizard.h"
#include "uninstall/root_check.h"
#include "uninstall/system_service_actions.h"
#include "uninstall/uninstall_texts.h"

namespace {

constexpr const char* kUsage =
    "Usage: Uninstall [--help]\n"
    "\n"
    "The wizard that removes the system from the install root it lies in: the server\n"
    "components (the service, stopped first, and its unit, the launcher and its autostart\n"
    "entry, the manager, the data server) and/or the console. The call database Records.mdb\n"
    "and a store VoiceData that holds recordings are kept. Run it as root, or as the owner of\n"
    "the install root.\n"
    "\n"
    "Exit status: 0 done or cancelled, 1 not an install root or no right to remove it,\n"
    "2 wrong usage.\n";

}  // namespace

int main(int argc, char** argv) {
  // Comes before QApplication, so a run that ends here needs no display.
  if (const auto status = sn::CheckNoArguments(argc, argv, "Uninstall", kUsage)) return *status;
  QApplication app(argc, argv);
  // The uninstaller lies at the root itself.
  const std::string self = sn::OwnExecutablePath();
  const auto slash = self.rfind('/');
  // /opt/app/Uninstall gives /opt/app. A path without a slash gives an empty string, which
  // CheckInstallRoot reports as kNotAFullPath.
  const std::string ownFolder = slash == std::string::npos ? std::string() : self.substr(0, slash);
  // The effective user is passed because the file removals run with that user's rights.
  const sn::uninstall::RootCheck check = sn::uninstall::CheckInstallRoot(ownFolder, geteuid());
  if (check.problem != sn::uninstall::RootProblem::kNone) {
    QMessageBox::critical(nullptr, QString::fromUtf8(sn::uninstall::kCaptionText),
                          QString::fromStdString(sn::uninstall::RootProblemText(check)));
    return 1;
  }
  // The canonical path is used from here on, so the removal works on the same folder that was
  // checked.
  const std::string root = check.root;
  auto service = sn::MakeServiceControl(root, sn::Registry::DefaultFile());
  sn::uninstall::SystemServiceActions actions(root, *service, sn::Autorun());

  // The callback holds root and actions by reference and runs on the wizard's worker thread. Both
  // are therefore declared before the wizard, so that they outlive it and the join in its
  // destructor.
  sn::uninstall::UninstallWizard wizard([&](const sn::uninstall::ComponentChoice& choice,
                                            const std::function<void(int)>& gauge) {
    return sn::uninstall::ExecuteRemoval(sn::uninstall::PlanRemoval(choice), root, actions, gauge);
  });
  wizard.show();
  const int rc = app.exec();
  // Its own file, and the root when nothing else is left in it, go last.
  sn::uninstall::RunExitSteps(wizard.outcome().atExit, root);
  return rc;
}
