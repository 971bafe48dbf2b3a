#pragma once
#include <functional>
#include <memory>
#include <string>

#include "common/settings/password_hash.h"
#include "common/system/log_file.h"
#include "platform/clock.h"
#include "server/console_registry.h"
#include "server/cti_lines.h"
#include "server/live_parts.h"
#include "server/pushes/push_delivery.h"
#include "server/requests/host_settings.h"
#include "server/settings_store.h"

namespace sn::server {

class CtiMode;

// What every part of the data server may read: where it lives, its log, its clock and the
// host's settings. Handlers that need only these take this, not the whole state.
struct ServerCommon {
  struct Paths {
    std::string installRoot;  // ends with "/"
    std::string managerDir;   // `ManagerDir`, without a trailing "/"
    std::string ownFolder;    // the folder of the SNHttp program, without a trailing "/"
  };

  ServerCommon(Paths p, TextLog l) : paths(std::move(p)), log(std::move(l)) {}

  const Paths paths;
  const TextLog log;
  // Every wait of a request ("p" between its looks for the learned pair); tests set a fake.
  Clock* clock = &SystemClock();
  // The registry store, the service's start type and the autorun entry; null: none (tests).
  std::unique_ptr<HostSettings> host;
};

// What the data server's threads share: the common part, and four parts that each own
// their data and their lock. A handler or thread is given only the parts it uses. Locks, never
// nested the other way round:
//  - data.dataLock (`DataLock`, no time-out): the settings (the users among them), the
//    settings file, the recordings in progress, the codec lists, and what call queries and
//    record edits read; login takes the console list's lock and the CTI line lock inside
//    it, nothing takes dataLock inside those;
//  - the console list's own lock (`ConsoleListLock`, 5000 ms), inside consoles.list;
//  - lines.lock (`LineTableLock`, 5000 ms): the CTI line table;
//  - the listener list's own lock (`ListenerLock`), inside live.listeners; the live
//    sessions' registry takes it inside its own, never the other way round.
// No lock is held while a socket is written or waited for: a reply is built under the lock
// and written after it, pushes go through consoles.pushes from a snapshot.
struct ServerState : ServerCommon {
  ServerState(Paths paths, TextLog log, PasswordHashLimits limits,
              PushDelivery::Options pushOptions);
  ~ServerState();

  SettingsStore data;
  ConsoleRegistry consoles;
  CtiLines lines;
  LiveParts live;

  // Starts (true) or ends (false) the CTI line monitor and the outside connector as CTI mode
  // is entered or left (cti->Apply); may be called with dataLock held. Empty: no CTI (tests).
  std::function<void(bool ctiMode)> switchCti;
  // The CTI line monitor and connector, switched with CTI mode; set by the server's
  // start-up. Last, so that the monitor ends before what it uses goes.
  std::unique_ptr<CtiMode> cti;
};

}  // namespace sn::server
