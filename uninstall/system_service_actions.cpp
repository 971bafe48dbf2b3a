#include "uninstall/system_service_actions.h"

namespace sn::uninstall {

SystemServiceActions::SystemServiceActions(std::string root, ServiceControl& service,
                                           Autorun autorun)
    : root_(std::move(root)), service_(service), autorun_(std::move(autorun)) {
  while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
}

void SystemServiceActions::StopService() {
  service_.Stop();
}

void SystemServiceActions::UnregisterService() {
  service_.Unregister();
}

void SystemServiceActions::RemoveAutorun() {
  // Another root's launcher keeps its entry.
  if (autorun_.ReadCommand() == Autorun::ExecLine(root_ + "/SNService/SNLauncher"))
    autorun_.Remove();
}

}  // namespace sn::uninstall
