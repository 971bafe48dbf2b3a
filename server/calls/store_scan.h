#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>

#include "platform/named_mutex.h"
#include "server/pushes/answer_channel.h"

namespace sn::server {

// A call query's filters as the store scan applies them, with the requester's scope;
// membership is exact text equality of whole items.
struct StoreScanQuery {
  int32_t dateFrom = 0;  // yyyymmdd
  int32_t dateTo = 0;
  int32_t timeFrom = 0;  // hhmmss, on dateFrom only
  int32_t timeTo = 0;    // on dateTo only
  bool byLines = false;
  std::unordered_set<std::string> lines;  // as stored file names spell them (StoreLineName)
  bool byExt = false;
  std::unordered_set<std::string> exts;
  bool unrestricted = true;                 // the requester sees every call
  std::unordered_set<std::string> allowed;  // otherwise only these extensions
};

// The store's lock as the walk takes it: "mutexconv" in the server; tests watch it.
class StoreLock {
 public:
  virtual ~StoreLock() = default;
  virtual bool Lock() = 0;  // false: the lock cannot be had, and the store is not read
  virtual void Unlock() = 0;
};

// "mutexconv", which the manager holds around every change of the store.
class StoreMutexLock : public StoreLock {
 public:
  explicit StoreMutexLock(const std::string& locksFolder);
  bool Lock() override;
  void Unlock() override;

 private:
  NamedMutex mutex_;
};

struct StoreScanOutcome {
  size_t listed = 0;
  bool lockFailed = false;  // the walk ended early as the store's lock could not be had
};

// The store scan answer: walks the day folders of recFolder/VoiceData within the period and
// sends the listed recordings as batches "yes", count, ScannedCallRecords, then "no".
// The lock is taken per day folder and given back while a batch is sent, so the manager's
// moves into the store wait for at most one day folder's reading, never for the console.
// Throws when a send fails; the answer then ends where it is.
StoreScanOutcome SendStoreScan(const std::string& recFolder, const StoreScanQuery& query,
                               StoreLock& lock, AnswerChannel& channel);

}  // namespace sn::server
