#pragma once
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "common/recording/cti_event_folder.h"
#include "common/recording/cti_legs.h"
#include "manager/manager_state.h"
#include "platform/clock.h"
#include "platform/folder_watcher.h"

namespace sn::manager {

// A line registered as taking part in a call and not yet completed.
struct PendingRegistration {
  std::string line;  // the party as registered
  std::string extension;
  std::string number;    // "incoming" for an incoming call
  std::string callerId;  // the caller's number of an incoming call
  int isLeg = 0;
  std::chrono::steady_clock::time_point startTick{};
};

// The "SNCti.log" line of one finished leg: six columns of 20 characters (1251 bytes, blank
// padded, cut), a line feed; the text is UTF-8.
std::string CtiLogLine(const std::string& stamp, const PendingRegistration& registration);

// Follows the outside CTI connector's event files in the service folder and, when a line
// leaves its call, appends its entry to the shared call lists.
class CtiTh : private CtiLegSink {
 public:
  static constexpr const char* kLogName = "SNCti.log";
  // A leg must last longer than this to be entered.
  static constexpr std::chrono::milliseconds kShortestLeg{1000};

  // `eventFolder`: the service folder (BuildInstallPath("SNService")); `managerDir` holds
  // "SNCti.log".
  CtiTh(std::string eventFolder, std::string managerDir, CallLists& lists,
        const SettingsCache& settings, Clock& clock = SystemClock());
  ~CtiTh() override;
  CtiTh(const CtiTh&) = delete;
  CtiTh& operator=(const CtiTh&) = delete;

  // Watches the folder on a thread of its own; `watcher` replaces the folder's own watch
  // (tests). A folder that cannot be watched leaves the follower idle until stopped.
  void Start(std::unique_ptr<FolderWatcher> watcher = nullptr);
  // Ends the watch (a file in hand is finished first) and waits for the thread.
  void Stop();

  // One change notice: reads, deletes and applies the event file it names.
  void OnEventFile(const FolderEvent& event);
  // Applies one event as read from a file.
  void Apply(const CtiEvent& event);

  void RegisterCall(const CtiLineCall& call) override;
  void CompleteCall(const std::string& line) override;

  const std::vector<PendingRegistration>& pending() const { return pending_; }
  const CtiLegBook& book() const { return book_; }

 private:
  void DropRegistration(const std::string& line) override;
  void ExpirePending();

  std::string logPath_;
  CallLists& lists_;
  const SettingsCache& settings_;
  Clock& clock_;
  CtiLegBook book_;
  std::vector<PendingRegistration> pending_;
  CtiEventFolder events_;  // last: its thread ends before the rest goes
};

}  // namespace sn::manager
