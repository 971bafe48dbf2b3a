#pragma once
#include <memory>
#include <string>
#include <thread>

#include "common/system/log_file.h"
#include "manager/manager_log.h"
#include "manager/manager_state.h"
#include "platform/clock.h"
#include "platform/folder_watcher.h"

namespace sn::manager {

// What identifies a record of "Calls.dbf": trunk, extension and the three identity texts at
// record offsets 0, 96 and 101.
struct CallRecordIdentity {
  std::string trunk, extension, text1, text2, text3;
  bool operator==(const CallRecordIdentity&) const = default;
};

// One call record as the follower takes it from "Calls.dbf".
struct CallRecord {
  CallRecordIdentity identity;
  std::string number;
  std::string callerId;
  bool legMark = false;  // '*': a further leg of a call
};

// The relied-on fields of one raw record (deletion flag first). The positions count from the
// first byte after the deletion flag.
CallRecord ParseCallRecord(const std::string& rawRecord);

// Follows the call-accounting program's table "Calls.dbf" in tariffFolder and puts one entry
// per appended call record into the shared call lists.
class WintariffTh {
 public:
  static constexpr const char* kTableName = "Calls.dbf";
  static constexpr int kRecordsPerNotice = 10;

  WintariffTh(std::string tariffFolder, std::string managerDir, CallLists& lists,
              Clock& clock = SystemClock());
  ~WintariffTh();
  WintariffTh(const WintariffTh&) = delete;
  WintariffTh& operator=(const WintariffTh&) = delete;

  // Remembers the newest record already in the table, then watches the folder on a thread
  // of its own. `watcher` replaces the folder's own watch (tests); without one a folder that
  // cannot be watched leaves the follower idle until it is stopped.
  void Start(std::unique_ptr<FolderWatcher> watcher = nullptr);
  // Ends the watch and waits for the thread; safe to call more than once.
  void Stop();

  // One change notice of the folder: reads the new records when it names the table.
  void OnDirChange(const FolderEvent& event);
  // Reads up to `count` records back from the newest; with `registerFlag` the new ones go
  // into the call lists, oldest first, so that a newer record of a trunk replaces an older
  // one however the records were spread over notices.
  void ReadNewCalls(int count, bool registerFlag);

  const CallRecordIdentity& remembered() const { return remembered_; }
  const std::string& folder() const { return folder_; }

 private:
  // The table's path: the name in the folder equal to "Calls.dbf" in any letter case
  // ("Calls.dbf" itself when none is there).
  std::string TablePath() const;
  bool Register(const CallRecord& record);

  std::string folder_;  // as given
  CallLists& lists_;
  Clock& clock_;
  ManagerLog log_;
  CallRecordIdentity remembered_;
  std::unique_ptr<FolderWatcher> watcher_;
  std::jthread thread_;
};

}  // namespace sn::manager
