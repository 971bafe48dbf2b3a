/*
 * Starts, checks and ends two programs under one install root. Each has a stored process id, where
 * -1 means there is none to check or restart; Start supplies it and End clears it. Instances that
 * this object did not start are found by their full executable path, the root joined with the
 * relative name.
 */
#include "service/companions.h"

#include <sys/stat.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace sn::service {

Companions::Companions(std::string installRoot, Processes& processes, TextLog log)
    : root_(std::move(installRoot)), processes_(processes), log_(std::move(log)) {}

void Companions::EndLeftovers(Clock::Duration grace) {
  for (const char* relative : {kManager, kDataServer}) {
    for (const pid_t pid : processes_.FindByExecutable(root_ + relative)) {
      log_.Write("Программа прежнего запуска завершается: " + root_ + relative);
      Report(processes_.Terminate(pid, grace), relative);
    }
  }
}

void Companions::StartAll() {
  manager_ = Start(kManager);
  dataServer_ = Start(kDataServer);
}

pid_t Companions::Start(const char* relative) {
  const std::string path = root_ + relative;
  struct stat st {};
  // Tested first so that a missing program gets a log line of its own, apart from a failed start.
  if (::stat(path.c_str(), &st) != 0) {
    log_.Write("Программа не найдена: " + path);
    return -1;
  }
  std::string error;
  const pid_t pid = processes_.StartDetached(path, {}, &error);
  if (pid < 0) log_.Write("Не удалось запустить " + path + ": " + error);
  return pid;
}

bool Companions::ManagerRunning() {
  return manager_ > 0 && processes_.IsRunning(manager_);
}

bool Companions::DataServerRunning() {
  return dataServer_ > 0 && processes_.IsRunning(dataServer_);
}

bool Companions::RestartDataServerIfEnded() {
  // EndDataServer leaves -1, so a server ended on purpose is not brought back. A failed restart
  // also stores -1, which makes it the last try.
  if (dataServer_ <= 0 || processes_.IsRunning(dataServer_)) return false;
  log_.Write("Программа " + root_ + kDataServer + " завершилась: запускается снова.");
  dataServer_ = Start(kDataServer);
  return dataServer_ > 0;
}

void Companions::EndManager(Clock::Duration grace) {
  End(manager_, kManager, grace);
}

void Companions::EndDataServer(Clock::Duration grace) {
  End(dataServer_, kDataServer, grace);
}

void Companions::End(pid_t& pid, const char* relative, Clock::Duration grace) {
  std::vector<pid_t> running = processes_.FindByExecutable(root_ + relative);
  // The stored process is added only when the search missed it, so none is terminated twice: found
  // {12} with pid 15 ends 12 and 15, found {15} ends 15 once.
  if (pid > 0 && std::find(running.begin(), running.end(), pid) == running.end())
    running.push_back(pid);
  for (const pid_t each : running) Report(processes_.Terminate(each, grace), relative);
  pid = -1;
}

// Only a forced kill or a failure is logged; other results pass silently.
void Companions::Report(Processes::TerminateResult result, const char* relative) {
  if (result == Processes::TerminateResult::kKilled)
    log_.Write("Программа " + root_ + relative + " остановлена принудительно.");
  else if (result == Processes::TerminateResult::kFailed)
    log_.Write("Не удалось остановить " + root_ + relative + ".");
}

void Companions::EndCtiConnectors(Clock::Duration grace) {
  EndProgramsUnder(processes_, root_, kCtiConnectorName, grace);
}

}  // namespace sn::service
