#include "console/session/session_exit.h"

#include <cstdio>

#include "common/protocol/live_and_watchdog.h"
#include "common/protocol/message_codec.h"
#include "console/session/user_files.h"
#include "platform/tcp_stream.h"

namespace sn::console {

void SendConsoleLeave(const std::string& host, uint16_t port, std::chrono::milliseconds timeout) {
  TcpStream connection = TcpStream::Connect(host, port, timeout);
  connection.SetWriteTimeout(timeout);
  Send(connection, ConsoleLeaveRequest{});
}

ExitReport EndSession(Session& session, uint16_t port, const std::string& configFolder,
                      std::chrono::milliseconds timeout) {
  ExitReport report;
  for (const std::string& file : session.tempFiles) std::remove(file.c_str());
  session.tempFiles.clear();
  session.WipePassword();
  if (!session.loggedIn) return report;
  try {
    SendConsoleLeave(session.serverHost, port, timeout);
    report.leaveSent = true;
  } catch (const std::exception& e) {
    report.error = e.what();
    return report;
  }
  if (EnsureConsoleConfigFolder(configFolder))
    report.conlanWritten = WriteConlan(configFolder + "/conlan", session);
  return report;
}

}  // namespace sn::console
