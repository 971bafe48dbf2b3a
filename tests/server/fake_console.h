#pragma once
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "platform/tcp_server.h"

namespace sn::test {

// A console listener's options on one loopback address: long reads, many connections of
// one peer (the server opens one per push or answer).
TcpServer::Options ConsoleListenerOptions(const std::string& address, uint16_t port);

// A console's push listener on one loopback address: it takes pushes of a fixed size and
// acknowledges them, or is dead in one of the ways a console can be.
class FakeConsole {
 public:
  enum class Kind { kAcknowledges, kNeverAcknowledges, kNeverReads };

  FakeConsole(const std::string& address, uint16_t port, size_t pushSize, Kind kind);
  ~FakeConsole();
  std::vector<std::string> Received();
  size_t Count();

 private:
  const size_t pushSize_;
  const Kind kind_;
  std::mutex mu_;
  std::vector<std::string> received_;
  std::condition_variable stop_;
  bool stopping_ = false;
  TcpServer server_;
};

}  // namespace sn::test
