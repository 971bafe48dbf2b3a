#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "platform/tcp_stream.h"

namespace sn {

// An IPv4 listener. Connections that have not yet sent the head of their request (its first
// `headBytes` bytes) are held by one event loop, not by a thread each, and must send it at a
// steady pace; only then does a handler get a thread of its own. Handler threads are bounded
// overall and per peer address, and a share of them is kept for requests the classifier marks
// as reserved, so a flood from elsewhere cannot lock those out. A connection over a limit
// waits (held, or in the backlog) rather than being closed. Every connection has read and
// write time-outs measured as silence, and unless its policy says otherwise a whole-connection
// deadline, after which its socket is shut down so a blocked handler wakes. After the handler
// the server shuts its sending side and drains what the peer still sends for a short while
// before closing, so a reply is never cut off by a reset.
class TcpServer {
 public:
  using Millis = std::chrono::milliseconds;
  // Called on the connection's own thread; may throw (swallowed).
  using Handler = std::function<void(TcpStream& connection)>;

  // How a connection is served once its head has come.
  struct Policy {
    Millis readTimeout;     // longest silence while the handler reads
    Millis writeTimeout;    // longest time the peer may take no byte while the handler writes
    Millis deadline;        // the whole connection, from accept; kNoDeadline: none
    bool reserved = false;  // may take the handler slots kept for privileged requests
    size_t moreHead = 0;    // further bytes read on the loop, at the same pace, before a handler
  };
  static constexpr Millis kNoDeadline = Millis::max();
  // Called on the event loop with the head (its first `headBytes`) and the peer's dotted
  // address; must be quick.
  using Classifier = std::function<Policy(std::string_view head, const std::string& peer)>;

  struct Options {
    std::string address = "0.0.0.0";  // dotted IPv4; all local addresses by default
    uint16_t port = 0;                // 0: the system chooses (see port())
    size_t maxConnections = 64;       // handlers running at once
    size_t maxPerPeer = 8;            // handlers of one address (reserved requests excepted)
    size_t reservedConnections = 0;   // of maxConnections, kept for reserved requests
    Millis readTimeout{10000};
    Millis writeTimeout{10000};
    Millis deadline{60000};         // a whole connection, from accept to close
    Millis drain{500};              // longest wait for the peer's end after the reply
    size_t headBytes = 0;           // read on the event loop before a handler runs; 0: none
    Millis headFirst{2000};         // the head's first byte must come this soon after the accept
    Millis headGap{5000};           // and no later byte of it this long after the one before
    size_t maxWaiting = 1024;       // held without a thread; beyond, new ones stay in the backlog
    size_t maxWaitingPerPeer = 64;  // one address's share of those; beyond it closed at once
    Classifier classify;            // empty: the time-outs above for every connection
  };

  TcpServer(Options options, Handler handler);
  ~TcpServer();  // Stop()
  TcpServer(const TcpServer&) = delete;
  TcpServer& operator=(const TcpServer&) = delete;

  // Binds (SO_REUSEADDR) and starts accepting; throws TcpError when the port cannot be had.
  void Start();
  // Stops accepting, closes the held connections, shuts down every served one and waits for
  // their threads.
  void Stop();

  uint16_t port() const { return port_; }
  // Held and served connections.
  size_t activeConnections();
  // Handler threads running now.
  size_t runningHandlers();
  // From a handler: its connection is a stream that lasts as long as its peer sends, so the
  // whole-connection deadline no longer applies to it (its reads and writes keep their
  // time-outs, and Stop still ends it).
  void KeepOpen(const TcpStream& connection);

 private:
  using Steady = std::chrono::steady_clock;
  // A connection on the event loop: reading its head, or with its head waiting for a slot.
  struct Waiting {
    std::string peer;
    std::string head;
    size_t headSize = 0;  // what is read on the loop before the connection is ready
    Steady::time_point accepted;
    Steady::time_point expires;  // of the pace; unused once ready
    bool ready = false;
    Policy policy{};
  };
  struct Active {
    int fd;
    std::string peer;
    std::chrono::steady_clock::time_point deadline;
    bool reserved;
  };

  void Loop();
  void AcceptAll();
  void ReadHead(int fd);
  void Classify(Waiting& w);
  void MakeReady(int fd, Waiting& w);
  void Drop(int fd);
  void ExpireWaiting();
  void StartQueued();
  void ListenFor(bool accepting);
  void Serve(uint64_t id, int fd, std::string head, Policy policy);
  void ShutDownExpired();

  const Options options_;
  const Handler handler_;
  int listenFd_ = -1;
  int wakeFd_ = -1;
  int epollFd_ = -1;
  uint16_t port_ = 0;
  std::thread loop_;

  // The event loop's own: no lock.
  std::map<int, Waiting> waiting_;
  std::map<std::string, size_t> waitingPerPeer_;
  std::deque<int> queue_;  // ready connections in arrival order
  bool accepting_ = true;
  std::atomic<size_t> waitingCount_{0};

  std::mutex mu_;
  std::condition_variable idle_;
  std::map<uint64_t, Active> active_;
  std::map<std::string, size_t> perPeer_;
  uint64_t nextId_ = 0;
  bool stopping_ = false;
};

}  // namespace sn
