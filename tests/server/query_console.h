#pragma once
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/protocol/query_results_push.h"
#include "platform/tcp_server.h"

namespace sn::test {

// A console's listener for query answers on one loopback address: each connection's letter
// and the answer read by the console's own decoder.
class QueryConsole {
 public:
  struct Received {
    char letter = 0;
    bool complete = false;  // the whole answer came before the server closed
    QueryResultsPush answer;
  };

  QueryConsole(const std::string& address, uint16_t port);
  size_t Connections();
  // The first answer, waiting at most `limit` for it.
  std::optional<Received> Wait(std::chrono::milliseconds limit = std::chrono::seconds(20));

 private:
  std::mutex mu_;
  std::condition_variable arrived_;
  std::vector<Received> received_;
  size_t connections_ = 0;
  TcpServer server_;
};

}  // namespace sn::test
