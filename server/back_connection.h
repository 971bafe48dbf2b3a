#pragma once
#include <chrono>
#include <cstdint>
#include <string>

#include "platform/tcp_stream.h"
#include "server/answer_channel.h"

namespace sn::server {

// `OpenBackConnection`: the server's own connection to the console that sent a request, on
// the consoles' port, for an answer that does not travel on the request's connection ("f" of
// "d", "e" of "l"). The server only writes on it. Connects within 5 s and gives each write
// 30 s, so a console that is gone or stops reading ends the answer instead of holding the
// request's thread.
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
