#include "manager/retention.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

#include "common/recording/store_path.h"
#include "common/system/named_locks.h"
#include "common/text/date_time_text.h"
#include "common/text/day_number.h"
#include "platform/database.h"
#include "platform/folder_entries.h"

namespace sn::manager {
namespace {

constexpr off_t kTrailerSize = 200;
constexpr size_t kMinRecordingNameLength = 11;  // more than the 10 of "hhmmss.wav"
constexpr size_t kMinCountedNameLength = 6;     // the size step counts names over 5 characters
constexpr int kSettingsAttempts = 3;

// Names count characters, not bytes: line names may be Cyrillic.
size_t CharacterCount(const std::string& utf8) {
  return static_cast<size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

bool TrailerAllowsDeletion(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // A file shorter than the trailer has its first byte read instead.
  const off_t at = st.st_size >= kTrailerSize ? st.st_size - kTrailerSize : 0;
  char flag = 0;
  return ::pread(fd, &flag, 1, at) == 1 && flag == 'I';
}

bool RecordingAllowsDeletion(int folderFd, const std::string& name) {
  const UniqueFd fd = OpenFileReadOnlyAt(folderFd, name);
  return fd.ok() && TrailerAllowsDeletion(fd.get());
}

// A name the retention may take for a recording: long enough, and not a hidden file (the
// converter writes ".<name>.part" while it works).
bool MayBeRecording(const std::string& name) {
  return name[0] != '.' && CharacterCount(name) >= kMinRecordingNameLength;
}

// The whole days from today to the day folder, in either direction.
int64_t DaysAway(int64_t today, int64_t day) {
  return today > day ? today - day : day - today;
}

}  // namespace

struct DeleteFileTh::Day {
  std::string name;
  int64_t number;
  uint64_t bytes;
};

DeleteFileTh::DeleteFileTh(RetentionSettings settings, RetentionContext context,
                           RetentionSchedule schedule)
    : settings_(std::move(settings)),
      context_(std::move(context)),
      schedule_(schedule),
      storeMutex_(NamedMutex::MachineWide(context_.locksFolder, kStoreMutexName, context_.clock)) {}

DeleteFileTh::~DeleteFileTh() {
  Stop();
}

void DeleteFileTh::Start() {
  if (thread_.joinable()) return;
  thread_ = std::jthread([this](std::stop_token stop) { Run(stop); });
}

void DeleteFileTh::Stop() {
  thread_.request_stop();
}

void DeleteFileTh::Run(std::stop_token stop) {
  if (!context_.clock.SleepFor(schedule_.firstPass, stop)) return;
  do {
    try {
      RunPass(stop);
    } catch (...) {
      // A pass that throws (no memory) is given up; the next one starts afresh.
    }
  } while (context_.clock.SleepFor(schedule_.interval, stop));
}

RetentionResult DeleteFileTh::RunPass(std::stop_token stop) {
  RetentionResult result;
  // A relative store would be resolved against whatever the working folder is.
  if (settings_.recFolder.empty() || settings_.recFolder[0] != '/') return result;
  StepByAge(stop, result);
  StepBySize(stop, result);
  return result;
}

void DeleteFileTh::StepByAge(std::stop_token stop, RetentionResult& result) {
  // A negative count would take every day, today's too: it means no deletion by age.
  if (settings_.keepDays <= 0) return;
  const UniqueFd store = OpenFolder(StoreRoot(settings_.recFolder));
  if (!store.ok()) return;
  const LocalDateTime now = ToLocal(context_.clock.Now());
  const int64_t today = DayNumber(now.year, now.month, now.day);
  for (const std::string& name : ListFolderNames(store.get())) {
    if (stop.stop_requested()) return;
    // A name of eight characters that is no date is not a day folder: passed over.
    const std::optional<int64_t> day = DayNumberOfFolderName(name);
    if (!day || DaysAway(today, *day) < settings_.keepDays) continue;
    ClearDay(store.get(), name, result);
  }
}

void DeleteFileTh::StepBySize(std::stop_token stop, RetentionResult& result) {
  if (settings_.sizeLimit == 100 || settings_.sizeLimit < 0) return;
  const std::string root = StoreRoot(settings_.recFolder);
  const uint64_t diskBytes = context_.disk.TotalBytes(root);
  if (diskBytes == 0) return;
  // A share far above 100 % of a large disk is more bytes than 64 bits hold: the limit is then
  // the most there can be, where a plain conversion of the product would come out as 0 and
  // take every recording that may be deleted.
  const double share = settings_.sizeLimit * 0.01 * static_cast<double>(diskBytes);
  const uint64_t limit = share >= 18446744073709551615.0 ? std::numeric_limits<uint64_t>::max()
                                                         : static_cast<uint64_t>(share);

  const UniqueFd store = OpenFolder(root);
  if (!store.ok()) return;
  std::vector<Day> days;
  uint64_t total = 0;
  for (const std::string& name : ListFolderNames(store.get())) {
    if (stop.stop_requested()) return;
    const std::optional<int64_t> number = DayNumberOfFolderName(name);
    if (!number) continue;
    const uint64_t bytes = DaySize(store.get(), name);
    total += bytes;
    days.push_back(Day{name, *number, bytes});
  }
  if (total <= limit) return;
  std::stable_sort(days.begin(), days.end(),
                   [](const Day& a, const Day& b) { return a.number < b.number; });
  uint64_t freed = 0;
  for (const Day& day : days) {
    if (stop.stop_requested()) return;
    freed += ClearDay(store.get(), day.name, result);
    if (total - limit <= freed) return;
  }
}

uint64_t DeleteFileTh::DaySize(int storeFd, const std::string& name) {
  NamedMutexGuard guard(storeMutex_);
  if (!guard.locked()) return 0;
  const UniqueFd folder = OpenFolderAt(storeFd, name);
  if (!folder.ok()) return 0;
  uint64_t bytes = 0;
  for (const std::string& entry : ListFolderNames(folder.get())) {
    if (CharacterCount(entry) < kMinCountedNameLength) continue;
    bytes += RegularFileSizeAt(folder.get(), entry).value_or(0);
  }
  return bytes;
}

uint64_t DeleteFileTh::ClearDay(int storeFd, const std::string& name, RetentionResult& result) {
  // Held per day folder, so the recording processors store between two days of a long pass.
  NamedMutexGuard guard(storeMutex_);
  if (!guard.locked()) return 0;  // without the lock nothing of the store is touched
  uint64_t freed = 0;
  {
    const UniqueFd folder = OpenFolderAt(storeFd, name);
    if (!folder.ok()) return 0;  // not a folder, or a symlink: never followed
    for (const std::string& entry : ListFolderNames(folder.get())) {
      if (!MayBeRecording(entry)) continue;
      const std::optional<uint64_t> size = RegularFileSizeAt(folder.get(), entry);
      if (!size || !RecordingAllowsDeletion(folder.get(), entry)) continue;
      const bool removed = context_.removeFile ? context_.removeFile(folder.get(), entry)
                                               : ::unlinkat(folder.get(), entry.c_str(), 0) == 0;
      // A file that stays (in use, no right) keeps its rows and frees nothing.
      if (!removed) continue;
      freed += *size;
      ++result.filesDeleted;
      DeleteCallRow(entry, name);
    }
  }
  // Removed only when empty: kept recordings and other files keep their folder.
  if (::unlinkat(storeFd, name.c_str(), AT_REMOVEDIR) == 0) ++result.foldersRemoved;
  result.bytesFreed += freed;
  return freed;
}

bool DeleteFileTh::HasTagTrailer(const std::string& path) {
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  return fd.ok() && TrailerAllowsDeletion(fd.get());
}

void DeleteFileTh::DeleteCallRow(const std::string& fileName, const std::string& dayFolder) {
  const size_t n = fileName.size();
  if (n < 10) return;
  // <line><hhmmss>.wav: the line as it stands in the file name, and the time "hh:mm:ss".
  const std::string line = fileName.substr(0, n - 10);
  const std::string time = fileName.substr(n - 10, 2) + ":" + fileName.substr(n - 8, 2) + ":" +
                           fileName.substr(n - 6, 2);

  std::optional<ManagerSettings> settings;
  for (int attempt = 0; attempt < kSettingsAttempts && !settings; ++attempt)
    settings = context_.settings.Snapshot();
  if (!settings || !settings->useDb) return;
  try {
    Database db = Database::Open(settings->dbFolder + "/Records.mdb");
    // CO keeps the line's name as the device table gives it; the file name has the store's
    // replacement of separators, so CO is compared after the same replacement.
    Statement del = db.Prepare(
        "DELETE FROM calls WHERE DATE = ?1 AND TIME = ?2 AND "
        "REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(CO,"
        " '\\', '0'), '/', '0'), '|', '0'), ':', '0'), '*', '0'), '?', '0'), '\"', '0'),"
        " '>', '0'), '<', '0') = ?3");
    del.BindText(1, dayFolder).BindText(2, time).BindText(3, line);
    del.Run();
  } catch (...) {
    // A missing database or a refused statement changes nothing.
  }
}

}  // namespace sn::manager
