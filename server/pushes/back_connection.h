#pragma once
#include <chrono>
#include <cstdint>
#include <string>

#include "platform/tcp_stream.h"
#include "server/pushes/answer_channel.h"

namespace sn::server {

// `OpenBackConnection`: the server's own connection to the console that sent a request, on
// the consoles' port, for an answer that does not travel on the request's connection ("f" of
// "d", "e" of "l"). The server only writes on it. Connects within 5 s; a write is cut only when
// the console takes no byte for 30 s, so a long answer over a slow link goes through whole
// while a console that is gone or stops reading ends it instead of holding the request's
// thread.
class BackConnection : public AnswerChannel {
 public:
  static constexpr std::chrono::milliseconds kConnectTimeout{5000};
  static constexpr std::chrono::milliseconds kSendTimeout{30000};

  // Connects and sends the command field of `letter`. Throws TcpError.
  static BackConnection Open(const std::string& peer, uint16_t port, char letter);

  void Send(std::string_view bytes) override;
  // Closing fails silently, as nothing more is expected of the console.
  void Close() { stream_.Close(); }

 private:
  explicit BackConnection(TcpStream stream) : stream_(std::move(stream)) {}
  TcpStream stream_;
};

}  // namespace sn::server
