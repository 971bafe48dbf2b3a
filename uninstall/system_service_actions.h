#pragma once
#include <string>

#include "platform/autorun.h"
#include "platform/service_control.h"
#include "uninstall/removal_executor.h"

namespace sn::uninstall {

// The service and the autostart entry of the install root `root` (a full path).
class SystemServiceActions : public ServiceActions {
 public:
  SystemServiceActions(std::string root, ServiceControl& service, Autorun autorun);

  void StopService() override;
  void UnregisterService() override;
  void RemoveAutorun() override;

 private:
  std::string root_;
  ServiceControl& service_;
  Autorun autorun_;
};

}  // namespace sn::uninstall
