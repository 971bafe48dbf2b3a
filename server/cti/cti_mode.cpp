#include "server/cti/cti_mode.h"

namespace sn::server {

CtiMode::CtiMode(const ServerCommon& common, MonitorStart startMonitor, Processes& processes,
                 Clock::Duration grace)
    : startMonitor_(std::move(startMonitor)),
      connector_(processes, common.paths.installRoot, common.paths.ownFolder, common.log, grace) {}

CtiMode::~CtiMode() {
  EndMonitor();
}

void CtiMode::Apply(int32_t numberMode) {
  std::lock_guard lock(mu_);
  if (numberMode == kCtiNumberMode) {
    if (active_) return;
    active_ = true;
    monitor_ = startMonitor_();
    connector_.Start();  // one left running from an earlier server goes first
    return;
  }
  active_ = false;
  monitor_.reset();
  connector_.End();
}

void CtiMode::EndMonitor() {
  std::lock_guard lock(mu_);
  monitor_.reset();
  active_ = false;
}

bool CtiMode::active() const {
  std::lock_guard lock(mu_);
  return active_;
}

pid_t CtiMode::connectorPid() const {
  std::lock_guard lock(mu_);
  return connector_.pid();
}

}  // namespace sn::server
