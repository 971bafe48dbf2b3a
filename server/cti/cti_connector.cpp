#include "server/cti/cti_connector.h"

#include <sys/stat.h>

namespace sn::server {

CtiConnector::CtiConnector(Processes& processes, std::string installRoot, std::string ownFolder,
                           TextLog log, Clock::Duration grace)
    : processes_(processes),
      root_(std::move(installRoot)),
      ownFolder_(std::move(ownFolder)),
      log_(std::move(log)),
      grace_(grace) {}

pid_t CtiConnector::Start() {
  EndProgramsUnder(processes_, root_, kProgramName, grace_);
  const std::string path = ownFolder_ + "/" + kProgramName;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    log_.Write("Программа не найдена: " + path);
    return pid_ = -1;
  }
  std::string error;
  pid_ = processes_.StartDetached(path, {}, &error);
  if (pid_ < 0) log_.Write("Не удалось запустить " + path + ": " + error);
  return pid_;
}

void CtiConnector::End() {
  if (pid_ < 0) return;
  if (processes_.Terminate(pid_, grace_) == Processes::TerminateResult::kFailed)
    log_.Write("Не удалось завершить " + std::string(kProgramName) + " (" + std::to_string(pid_) +
               ")");
  pid_ = -1;
}

}  // namespace sn::server
