#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace sn {

// A failed socket operation. Callers usually abandon the whole exchange on it.
class TcpError : public std::runtime_error {
 public:
  enum class Kind { kTimeout, kClosed, kFailed };
  TcpError(Kind kind, const std::string& what) : std::runtime_error(what), kind_(kind) {}
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

// One TCP connection with bounded waits: every read and write has a time-out, so a stalled
// or vanished peer never blocks its caller for good. A time-out measures silence, not length:
// it runs from the last byte that moved, so a long transfer that keeps moving is never cut.
// Writes never raise SIGPIPE.
class TcpStream {
 public:
  using Millis = std::chrono::milliseconds;
  static constexpr Millis kDefaultTimeout{5000};

  TcpStream() = default;
  // Takes ownership of a connected socket (for example one a server accepted).
  explicit TcpStream(int fd);
  // The same, with bytes already taken from the socket (by a listener that read the head of a
  // request itself): reads return them first.
  TcpStream(int fd, std::string pending);
  ~TcpStream();
  TcpStream(TcpStream&& other) noexcept;
  TcpStream& operator=(TcpStream&& other) noexcept;
  TcpStream(const TcpStream&) = delete;
  TcpStream& operator=(const TcpStream&) = delete;

  // Connects to host (a name or a numeric address) and port within `timeout`.
  static TcpStream Connect(const std::string& host, uint16_t port, Millis timeout);

  void SetReadTimeout(Millis t) { readTimeout_ = t; }
  void SetWriteTimeout(Millis t) { writeTimeout_ = t; }

  // Reads exactly n bytes; the read time-out bounds every wait for the next byte. Throws
  // TcpError when it runs out, when the peer closes before n bytes came, or on a socket error.
  void ReadExactly(void* buffer, size_t n);
  // Writes all n bytes, or throws TcpError when the peer takes no byte for the write time-out.
  void WriteAll(const void* buffer, size_t n);

  // For a connection the peer only reads (a back-connection): true when the peer has closed
  // or reset it, or sent anything at all. Does not wait.
  bool PeerHungUp() const;
  // Waits up to `t` until a read would not block: data came, or the peer closed or reset.
  // Reads nothing, so a stream that is idle for long can be waited on in slices.
  bool WaitReadable(Millis t) const;

  bool IsOpen() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  // The peer's numeric address ("127.0.0.1"); empty when unknown.
  std::string PeerAddress() const;
  void Close();

 private:
  int fd_ = -1;
  std::string pending_;
  Millis readTimeout_ = kDefaultTimeout;
  Millis writeTimeout_ = kDefaultTimeout;
};

}  // namespace sn
