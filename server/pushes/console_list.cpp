#include "server/pushes/console_list.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/system/atomic_file.h"

namespace sn::server {

ConsoleList::ConsoleList(std::string ondataPath, const TextLog* log)
    : path_(std::move(ondataPath)), log_(log) {}

void ConsoleList::Restore(std::vector<ConsoleEntry> entries) {
  std::lock_guard lock(lock_);
  entries_ = std::move(entries);
  SaveLocked();
}

bool ConsoleList::Locked(const char* what, const std::function<void()>& f) {
  std::unique_lock lock(lock_, kLockWait);
  if (!lock.owns_lock()) {
    if (log_ != nullptr)
      log_->Write(std::string("Список консолей занят: ") + what + " не выполнено");
    return false;
  }
  f();
  return true;
}

bool ConsoleList::Register(const std::string& address, const std::string& userName) {
  return Locked("регистрация", [&] {
    const auto it = std::find_if(entries_.begin(), entries_.end(),
                                 [&](const ConsoleEntry& e) { return e.address == address; });
    if (it == entries_.end()) {
      entries_.push_back({address, userName});
    } else {
      if (it->userName == userName) return;
      it->userName = userName;
    }
    SaveLocked();
  });
}

std::optional<std::string> ConsoleList::FindUser(const std::string& address) {
  std::optional<std::string> user;
  Locked("поиск", [&] {
    for (const ConsoleEntry& e : entries_)
      if (e.address == address) {
        user = e.userName;
        return;
      }
  });
  return user;
}

bool ConsoleList::Remove(const std::string& address) {
  return Locked("удаление", [&] {
    const auto it = std::find_if(entries_.begin(), entries_.end(),
                                 [&](const ConsoleEntry& e) { return e.address == address; });
    if (it != entries_.end()) entries_.erase(it);
    SaveLocked();  // also without a change: the file follows the list whatever it held
  });
}

std::optional<std::vector<ConsoleEntry>> ConsoleList::Snapshot() {
  std::optional<std::vector<ConsoleEntry>> copy;
  Locked("рассылка", [&] { copy = entries_; });
  return copy;
}

void ConsoleList::SaveLocked() {
  if (entries_.empty()) {
    if (::unlink(path_.c_str()) != 0 && errno != ENOENT && log_ != nullptr)
      log_->Write("Не удалось удалить " + path_ + ": " + std::strerror(errno));
    return;
  }
  std::string error;
  if (!WriteFileAtomically(path_, EncodeConsoleList(entries_), AtomicWriteOptions{}, error) &&
      log_ != nullptr)
    log_->Write("Не удалось записать " + path_ + ": " + error);
}

}  // namespace sn::server
