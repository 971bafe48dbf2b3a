/*
 * Renames recordings to their finished name on a worker thread, so that Submit never waits for the
 * file system. The worker swaps the queue out under mu_, tries each item without the lock and
 * keeps those worth another try in a list of its own. active_ counts the items submitted but not
 * yet settled, wherever they are, and WaitIdle waits for it to reach zero.
 */
#include "service/hand_over.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/recording/spool_name.h"

namespace sn::service {
namespace {

// Enough for any burst of recordings of one line and second.
constexpr int kMaxNameSteps = 3600;

// lstat does not follow links, so a dangling symbolic link counts as existing.
bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// rename without replacing: renameat2 where the file system has it, else link + unlink,
// which refuses an existing target just the same.
int RenameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  // Only "not supported" answers lead to the fallback. Others, EEXIST among them, go back through
  // errno, which RenameToFinished reads to choose its next step.
  if (errno != EINVAL && errno != ENOSYS) return -1;
  if (::link(from.c_str(), to.c_str()) != 0) return -1;
  ::unlink(from.c_str());
  return 0;
}

}  // namespace

RenameOutcome RenameToFinished(const std::string& folder, const std::string& name,
                               std::string* finalName) {
  const std::string from = folder + "/" + name;
  if (!Exists(from)) return RenameOutcome::kSourceMissing;
  if (!name.empty() && name[0] == kStateFinished) {
    if (finalName) *finalName = name;
    return RenameOutcome::kDone;
  }
  std::string target = WithState(name, kStateFinished);
  for (int step = 0; step < kMaxNameSteps; ++step) {
    if (RenameNoReplace(from, folder + "/" + target) == 0) {
      if (finalName) *finalName = target;
      return RenameOutcome::kDone;
    }
    if (errno == ENOENT && !Exists(from)) return RenameOutcome::kSourceMissing;
    if (errno != EEXIST) return RenameOutcome::kRetry;
    // Steps on from the last target, not from the original name: after two taken names the third
    // try is two seconds later than the first.
    const auto next = NameWithNextSecond(target);
    if (!next) return RenameOutcome::kNoFreeName;
    target = *next;
  }
  return RenameOutcome::kNoFreeName;
}

HandOver::HandOver(Clock& clock, TextLog log, std::string serial)
    : clock_(clock),
      log_(std::move(log)),
      serial_(std::move(serial)),
      worker_([this](std::stop_token stop) { Run(stop); }) {}

// The join lasts until everything submitted has been settled, since Run returns only with both its
// lists empty.
HandOver::~HandOver() {
  worker_.request_stop();
  if (worker_.joinable()) worker_.join();
}

void HandOver::Submit(const std::string& folder, const std::string& name) {
  {
    std::lock_guard lock(mu_);
    queue_.push_back(Item{folder, name, 0});
    // Counted under the same lock as the push, so the worker cannot finish an item before it is
    // counted.
    ++active_;
  }
  wake_.notify_all();
}

void HandOver::WaitIdle() {
  std::unique_lock lock(mu_);
  idle_.wait(lock, [this] { return active_ == 0; });
}

void HandOver::Finish() {
  std::lock_guard lock(mu_);
  if (--active_ == 0) idle_.notify_all();
}

// True means settled, not renamed: a vanished source and a logged failure count too, so that
// WaitIdle is not held up by a file that cannot be renamed.
bool HandOver::Attempt(Item& item, bool lastChance) {
  switch (RenameToFinished(item.folder, item.name)) {
    case RenameOutcome::kDone:
    case RenameOutcome::kSourceMissing:
      return true;
    case RenameOutcome::kNoFreeName:
      log_.Write(serial_, "Ошибка переименования файла " + item.folder + "/" + item.name);
      return true;
    case RenameOutcome::kRetry:
      break;
  }
  if (++item.attempts >= kMaxAttempts || lastChance) {
    log_.Write(serial_, "Ошибка переименования файла " + item.folder + "/" + item.name);
    return true;
  }
  return false;
}

void HandOver::Run(std::stop_token stop) {
  std::vector<Item> retry;
  for (;;) {
    std::vector<Item> work;
    {
      std::unique_lock lock(mu_);
      // With retries pending it does not wait, but takes whatever is new and goes round again.
      if (retry.empty()) wake_.wait(lock, stop, [this] { return !queue_.empty(); });
      work.swap(queue_);
    }
    const bool stopping = stop.stop_requested();
    // Files that failed before go first: they have waited longest.
    retry.insert(retry.end(), std::make_move_iterator(work.begin()),
                 std::make_move_iterator(work.end()));
    // The moved-from items are still in the vector; cleared, it collects the ones to retry.
    work.clear();
    for (Item& item : retry) {
      if (Attempt(item, stopping)) {
        Finish();
      } else {
        work.push_back(std::move(item));
      }
    }
    retry.swap(work);
    // A stopping pass settles every item it holds, so only a file submitted meanwhile can call for
    // another round.
    if (stopping && retry.empty()) {
      std::lock_guard lock(mu_);
      if (queue_.empty()) return;
      continue;
    }
    // Keeps retries from spinning; a stop request is passed in to cut the pause short.
    if (!retry.empty()) clock_.SleepFor(std::chrono::milliseconds(10), stop);
  }
}

}  // namespace sn::service
