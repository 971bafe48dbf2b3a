#pragma once
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "platform/tcp_stream.h"

namespace sn {

// An IPv4 listener that serves each accepted connection in a thread of its own. The pool is
// bounded overall and per peer address, so one peer cannot starve the others (the manager's
// probe among them). Every connection has read and write time-outs and a whole-connection
// deadline, after which its socket is shut down so a blocked handler wakes. After the handler
// the server shuts its sending side and drains what the peer still sends for a short while
// before closing, so a reply is never cut off by a reset.
class TcpServer {
 public:
  using Millis = std::chrono::milliseconds;
  // Called on the connection's own thread; may throw (swallowed).
  using Handler = std::function<void(TcpStream& connection)>;

  struct Options {
    std::string address = "0.0.0.0";  // dotted IPv4; all local addresses by default
    uint16_t port = 0;                // 0: the system chooses (see port())
    size_t maxConnections = 64;
    size_t maxPerPeer = 8;
    Millis readTimeout{10000};
    Millis writeTimeout{10000};
    Millis deadline{60000};  // a whole connection, from accept to close
    Millis drain{500};       // longest wait for the peer's end after the reply
  };

  TcpServer(Options options, Handler handler);
  ~TcpServer();  // Stop()
  TcpServer(const TcpServer&) = delete;
  TcpServer& operator=(const TcpServer&) = delete;

  // Binds (SO_REUSEADDR) and starts accepting; throws TcpError when the port cannot be had.
  void Start();
  // Stops accepting, shuts down every open connection and waits for their threads.
  void Stop();

  uint16_t port() const { return port_; }
  size_t activeConnections();
  // From a handler: its connection is a stream that lasts as long as its peer sends, so the
  // whole-connection deadline no longer applies to it (its reads and writes keep their
  // time-outs, and Stop still ends it).
  void KeepOpen(const TcpStream& connection);

 private:
  struct Active {
    int fd;
    std::string peer;
    std::chrono::steady_clock::time_point deadline;
  };

  void AcceptLoop();
  void Serve(uint64_t id, int fd);
  void ShutDownExpired();

  const Options options_;
  const Handler handler_;
  int listenFd_ = -1;
  int wakeFd_ = -1;
  uint16_t port_ = 0;
  std::thread acceptor_;

  std::mutex mu_;
  std::condition_variable idle_;
  std::map<uint64_t, Active> active_;
  std::map<std::string, size_t> perPeer_;
  uint64_t nextId_ = 0;
  bool stopping_ = false;
};

}  // namespace sn
