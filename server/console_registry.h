#pragma once
#include <string>

#include "common/system/log_file.h"
#include "platform/peer_owner.h"
#include "server/pushes/console_list.h"
#include "server/pushes/console_list_file.h"
#include "server/pushes/push_delivery.h"
#include "server/requests/busy_peers.h"
#include "server/requests/local_logins.h"

namespace sn::server {

// The logged-in consoles and what reaches them: the console list (its own lock,
// `ConsoleListLock`, 5000 ms), the pushes sent to them from a snapshot of it, and who each
// local console is.
struct ConsoleRegistry {
  ConsoleRegistry(const std::string& managerDir, const TextLog* log,
                  PushDelivery::Options pushOptions)
      : list(managerDir + "/" + kConsoleListFileName, log), pushes(list, log, pushOptions) {}

  ConsoleList list;
  PushDelivery pushes;
  // Who owns the socket of a local peer; null: every peer counts as remote.
  const PeerOwners* peerOwners = nullptr;
  LocalLogins localLogins;  // the account of each local console's login
  BusyPeers learning;       // consoles with an idle-pattern learning running
};

}  // namespace sn::server
