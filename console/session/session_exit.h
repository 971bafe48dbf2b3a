#pragma once
#include <chrono>
#include <cstdint>
#include <string>

#include "console/session/session.h"

namespace sn::console {

// "j" on a connection of its own: the command field and nothing else. Throws TcpError.
void SendConsoleLeave(const std::string& host, uint16_t port, std::chrono::milliseconds timeout);

struct ExitReport {
  bool leaveSent = false;
  bool conlanWritten = false;
  std::string error;  // why "j" failed; "conlan" is then left as it was
};

// The console's one exit path (the window closed, or SIGTERM): deletes the playback copies,
// and after a login tells the server the console leaves and, only when that worked, writes
// "conlan" into `configFolder`. The password is wiped in every case.
ExitReport EndSession(Session& session, uint16_t port, const std::string& configFolder,
                      std::chrono::milliseconds timeout = std::chrono::milliseconds(4000));

}  // namespace sn::console
