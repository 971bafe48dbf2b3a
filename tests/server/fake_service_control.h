#pragma once
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/service_control.h"

namespace sn::test {

// The acquisition service as the data server sees it: a start type that a test sets, can
// make unreadable or refuse to change, and every change asked of it.
class FakeServiceControl : public ServiceControl {
 public:
  bool Start(std::string*) override { return true; }
  bool Stop(std::string*) override { return true; }
  bool RequestStop(std::string*) override { return true; }
  bool MayControl() override { return true; }
  bool IsRunning() override { return false; }
  std::optional<ServiceStartType> GetStartType() override {
    std::lock_guard lock(mu_);
    return startType;
  }
  bool SetStartType(ServiceStartType type, std::string* error) override {
    std::lock_guard lock(mu_);
    changes.push_back(type);
    if (refuse) {
      if (error) *error = "refused";
      return false;
    }
    startType = type;
    return true;
  }
  bool Unregister(std::string*) override { return true; }

  std::vector<ServiceStartType> Changes() {
    std::lock_guard lock(mu_);
    return changes;
  }

  std::optional<ServiceStartType> startType = ServiceStartType::kManual;  // nullopt: unreadable
  bool refuse = false;
  std::vector<ServiceStartType> changes;

 private:
  std::mutex mu_;
};

}  // namespace sn::test
