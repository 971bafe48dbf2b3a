#include "server/calls/store_scan.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <optional>
#include <string_view>
#include <vector>

#include "common/protocol/query_results_push.h"
#include "common/recording/store_path.h"
#include "common/system/named_locks.h"
#include "common/text/day_number.h"
#include "common/text/number_list.h"
#include "common/text/seconds_to_time_text.h"
#include "common/text/trimmed.h"
#include "platform/folder_entries.h"
#include "server/calls/scanned_recording.h"

namespace sn::server {
namespace {

constexpr size_t kTimeAndSuffix = 10;  // "hhmmss.wav" at the end of a recording's name
constexpr int64_t kHeaderBytes = 44;   // what the duration leaves out of the file size
constexpr uint32_t kMinByteRate = 1000;

bool IsDigits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// `s` holds digits only (see IsDigits).
int32_t ValueOfDigits(std::string_view s) {
  int32_t v = 0;
  for (char c : s) v = v * 10 + (c - '0');
  return v;
}

bool EndsWithWav(std::string_view name) {
  if (name.size() < 4) return false;
  std::string suffix(name.substr(name.size() - 4));
  std::transform(suffix.begin(), suffix.end(), suffix.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return suffix == ".wav";
}

bool Qualifies(const StoreScanQuery& q, const std::string& ext) {
  return (!q.byExt || q.exts.contains(ext)) && (q.unrestricted || q.allowed.contains(ext));
}

bool Visible(const StoreScanQuery& q, const RecordingTags& tags) {
  if (!tags.hasTrailer) {
    // The older layout holds one extension, compared whole.
    const std::string ext(TrimmedView(tags.extensions, " "));
    if (ext.empty()) return !q.byExt && q.unrestricted;
    return Qualifies(q, ext);
  }
  std::vector<std::string> items = ParseNumberList(tags.extensions);
  if (items.empty()) items.emplace_back();
  // A part of a split call belongs to the one extension at its position in the list.
  if (tags.partIndex < 0 || static_cast<size_t>(tags.partIndex) > items.size()) return false;
  if (tags.partIndex > 0) return Qualifies(q, items[tags.partIndex - 1]);
  return std::any_of(items.begin(), items.end(),
                     [&](const std::string& item) { return Qualifies(q, item); });
}

std::string DurationText(uint64_t size, uint32_t byteRate) {
  const int64_t seconds =
      (static_cast<int64_t>(size) - kHeaderBytes) / std::max(byteRate, kMinByteRate);
  return SecondsToTimeText(static_cast<int32_t>(std::min<int64_t>(seconds, INT32_MAX)), ":");
}

// Holds the store's lock for one day folder; gives it back while a batch goes out.
class LockHold {
 public:
  explicit LockHold(StoreLock& lock) : lock_(lock), held_(lock.Lock()) {}
  ~LockHold() { Release(); }
  LockHold(const LockHold&) = delete;
  LockHold& operator=(const LockHold&) = delete;

  bool held() const { return held_; }
  void Release() {
    if (held_) lock_.Unlock();
    held_ = false;
  }
  bool Retake() {
    held_ = lock_.Lock();
    return held_;
  }

 private:
  StoreLock& lock_;
  bool held_;
};

class Walk {
 public:
  Walk(const StoreScanQuery& query, StoreLock& lock, AnswerChannel& channel)
      : query_(query), lock_(lock), channel_(channel) {}

  void Run(const std::string& recFolder) {
    const UniqueFd store = OpenFolder(StoreRoot(recFolder));
    if (!store.ok()) return;  // no store yet: nothing to list
    for (const std::string& name : ListFolderNames(store.get())) {
      // A name of eight characters that is no date is not a day folder: passed over.
      if (!DayNumberOfFolderName(name)) continue;
      const int32_t day = ValueOfDigits(name);
      if (day < query_.dateFrom || day > query_.dateTo) continue;
      if (!ScanDay(store.get(), name, day)) return;
    }
  }

  // The last batch, then "no".
  void Finish() {
    FieldWriter w;
    if (!batch_.empty()) WriteScanBatch(w, batch_);
    WriteScanEnd(w);
    SendFields(channel_, w);
  }

  StoreScanOutcome outcome() const { return outcome_; }

 private:
  // False when the walk must end (the lock is lost).
  bool ScanDay(int storeFd, const std::string& name, int32_t day) {
    LockHold hold(lock_);
    if (!hold.held()) {
      outcome_.lockFailed = true;
      return false;
    }
    const UniqueFd folder = OpenFolderAt(storeFd, name);
    if (!folder.ok()) return true;  // gone, or not a folder: the next day
    const std::string date = name.substr(6, 2) + "." + name.substr(4, 2) + "." + name.substr(0, 4);
    for (const std::string& entry : ListFolderNames(folder.get())) {
      std::optional<ScannedCallRecord> record = Read(folder.get(), entry, day, date);
      if (!record) continue;
      batch_.push_back(std::move(*record));
      ++outcome_.listed;
      if (batch_.size() < kScanBatchRecords) continue;
      // A console that reads slowly must not hold up the manager's moves into the store.
      hold.Release();
      FieldWriter w;
      WriteScanBatch(w, batch_);
      batch_.clear();
      SendFields(channel_, w);
      if (!hold.Retake()) {
        outcome_.lockFailed = true;
        return false;
      }
    }
    return true;
  }

  std::optional<ScannedCallRecord> Read(int folderFd, const std::string& name, int32_t day,
                                        const std::string& date) const {
    // Hidden names are the manager's files in the making; the rest must be <line><hhmmss>.wav.
    if (name.size() < kTimeAndSuffix || name[0] == '.' || !EndsWithWav(name)) return std::nullopt;
    const std::string_view time = std::string_view(name).substr(name.size() - kTimeAndSuffix, 6);
    if (!IsDigits(time)) return std::nullopt;
    const int32_t hhmmss = ValueOfDigits(time);
    if (day == query_.dateFrom && hhmmss < query_.timeFrom) return std::nullopt;
    if (day == query_.dateTo && hhmmss > query_.timeTo) return std::nullopt;
    std::string line = name.substr(0, name.size() - kTimeAndSuffix);
    if (query_.byLines && !query_.lines.contains(line)) return std::nullopt;

    const UniqueFd fd = OpenFileReadOnlyAt(folderFd, name);
    struct stat st {};
    if (!fd.ok() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    const auto size = static_cast<uint64_t>(st.st_size);
    std::optional<RecordingTags> tags = ReadRecordingTags(fd.get(), size);
    if (!tags || !Visible(query_, *tags)) return std::nullopt;

    ScannedCallRecord record;
    record.dateTime = date + " " + std::string(time.substr(0, 2)) + ":" +
                      std::string(time.substr(2, 2)) + ":" + std::string(time.substr(4, 2));
    record.line = std::move(line);
    record.duration = DurationText(size, tags->byteRate);
    record.number = std::move(tags->number);
    record.extensions = std::move(tags->extensions);
    record.callerId = std::move(tags->callerId);
    record.comment = std::move(tags->comment);
    record.keep = tags->keep;
    record.partIndex = tags->partIndex;
    return record;
  }

  const StoreScanQuery& query_;
  StoreLock& lock_;
  AnswerChannel& channel_;
  std::vector<ScannedCallRecord> batch_;
  StoreScanOutcome outcome_;
};

}  // namespace

StoreMutexLock::StoreMutexLock(const std::string& locksFolder)
    : mutex_(NamedMutex::MachineWide(locksFolder, kStoreMutexName)) {}

bool StoreMutexLock::Lock() {
  return mutex_.Lock() == NamedMutex::Result::kLocked;
}

void StoreMutexLock::Unlock() {
  mutex_.Unlock();
}

StoreScanOutcome SendStoreScan(const std::string& recFolder, const StoreScanQuery& query,
                               StoreLock& lock, AnswerChannel& channel) {
  Walk walk(query, lock, channel);
  // A relative store would be resolved against whatever the working folder is.
  if (!recFolder.empty() && recFolder[0] == '/') walk.Run(recFolder);
  walk.Finish();
  return walk.outcome();
}

}  // namespace sn::server
