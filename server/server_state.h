#pragma once
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <semaphore>
#include <string>

#include "common/audio/codec_enumeration.h"
#include "common/settings/language_table.h"
#include "common/settings/settings_data.h"
#include "common/settings/settings_file.h"
#include "common/system/log_file.h"
#include "platform/clock.h"
#include "server/cti/cti_line_table.h"
#include "server/live/listener_list.h"
#include "server/live/live_listening.h"
#include "server/pushes/console_list.h"
#include "server/pushes/push_delivery.h"
#include "server/requests/busy_peers.h"
#include "server/requests/host_settings.h"
#include "server/requests/local_logins.h"
#include "server/requests/login_throttle.h"
#include "server/watchers/active_recordings.h"
#include "server/watchers/spool_changes.h"

namespace sn::server {

class CtiMode;

// What the data server's threads share. Locks, never nested the other way round:
//  - dataLock (`DataLock`, no time-out): settings (the users among them), settingsFile, and
//    what later handlers name (recordings in progress, call queries and record edits);
//    login may take the console list's lock inside it, nothing takes dataLock inside that;
//  - the console list's own lock (`ConsoleListLock`, 5000 ms), inside ConsoleList;
//  - lineTableLock (`LineTableLock`, 5000 ms): the CTI line table;
//  - the listener list's own lock (`ListenerLock`), inside ListenerList; the live sessions'
//    registry takes it inside its own, never the other way round.
// No lock is held while a socket is written or waited for: a reply is built under the lock
// and written after it, pushes go through `pushes` from a snapshot.
struct ServerState {
  struct Paths {
    std::string installRoot;  // ends with "/"
    std::string managerDir;   // `ManagerDir`, without a trailing "/"
    std::string ownFolder;    // the folder of the SNHttp program, without a trailing "/"
  };

  ServerState(Paths paths, TextLog log, PasswordHashLimits limits,
              PushDelivery::Options pushOptions);
  ~ServerState();

  const Paths paths;
  const TextLog log;

  std::mutex dataLock;
  SettingsData settings;
  SettingsFile settingsFile;
  ActiveRecordings activeRecordings;  // kept by the spool watcher, under dataLock

  LanguageTable languages;  // loaded at start-up, read-only afterwards

  // `CodecList1` and `CodecList2`, built by the first login under dataLock.
  std::optional<std::vector<CodecListEntry>> codecList1;
  std::optional<std::vector<CodecListEntry>> codecList2;

  // Password checks are slow and memory-hungry by design: at most this many at once.
  static constexpr std::ptrdiff_t kParallelPasswordChecks = 4;
  std::counting_semaphore<kParallelPasswordChecks> passwordChecks{kParallelPasswordChecks};
  const PasswordHashLimits passwordLimits;  // new passwords are hashed with these
  // Checked for a name no user has (DummySlot).
  std::once_flag dummySlotMade;
  std::string dummySlot;
  LoginThrottle loginThrottle;  // waits on `clock`

  // The registry store, the service's start type and the autorun entry; null: none (tests).
  std::unique_ptr<HostSettings> host;

  ConsoleList consoles;
  // Who owns the socket of a local peer; null: every peer counts as remote.
  const PeerOwners* peerOwners = nullptr;
  LocalLogins localLogins;  // the account of each local console's login
  PushDelivery pushes;
  ListenerList listeners;
  SpoolChanges spoolChanges;  // what the spool watcher sees, for the live sessions
  LiveListening live;

  // Every wait of a request ("p" between its looks for the learned pair); tests set a fake.
  Clock* clock = &SystemClock();
  BusyPeers learning;  // consoles with an idle-pattern learning running

  std::timed_mutex lineTableLock;
  CtiLineTable ctiLines;  // under lineTableLock

  // Starts (true) or ends (false) the CTI line monitor and the outside connector as CTI mode
  // is entered or left (cti->Apply); may be called with dataLock held. Empty: no CTI (tests).
  std::function<void(bool ctiMode)> switchCti;
  // The CTI line monitor and connector, switched with CTI mode; set by the server's
  // start-up. Last, so that the monitor ends before what it uses goes.
  std::unique_ptr<CtiMode> cti;
};

}  // namespace sn::server
