#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "common/protocol/message_codec.h"
#include "common/protocol/pushes.h"
#include "platform/tcp_server.h"

namespace sn::console {

// What the listener does with each letter: a small table the pages add their pushes to.
class PushDispatch {
 public:
  // Reads the push's fields from the connection (the command field already read) and answers
  // as that push wants. Runs on the connection's thread; must not touch widgets.
  using Handler = std::function<void(TcpStream& connection)>;

  void Add(char letter, Handler handler) { handlers_[letter] = std::move(handler); }
  // A message that is a stream lasting as long as the sender goes on (live audio): its
  // connection is not cut at the listener's whole-connection deadline.
  void AddStream(char letter, Handler handler) {
    Add(letter, std::move(handler));
    streams_.insert(letter);
  }
  bool IsStream(char letter) const { return streams_.count(letter) != 0; }

  // A push answered by PushAck: the whole message is read, "1" goes back at once, and only
  // then `apply` runs (it should hand the message to the GUI thread). A message that does not
  // read whole is neither acknowledged nor applied.
  template <class M>
  void AddAcknowledged(std::function<void(M)> apply) {
    Add(M::kLetter, [apply = std::move(apply)](TcpStream& connection) {
      Decoded<M> message = Receive<M>(connection);
      if (!message.ok()) return;
      Send(connection, PushAck{});
      apply(std::move(message.value()));
    });
  }

  // Runs the letter's handler; false for a letter nobody took ("j" among them).
  bool Dispatch(char letter, TcpStream& connection) const;

 private:
  std::map<char, Handler> handlers_;
  std::set<char> streams_;
};

// The console's listener: one message per connection, dispatched by its command letter.
// Pushes are taken only from peers `peerAllowed` accepts (the data server the console is
// logged in to), so no other machine can change what the screens show.
class PushListener {
 public:
  struct Options {
    uint16_t port = 0;  // ConsolePort() in the program; 0 lets the system choose
    std::function<bool(const std::string& peer)> peerAllowed;  // empty: every peer
    std::chrono::milliseconds readTimeout{10000};
    std::chrono::milliseconds deadline{600000};  // a message's whole connection; not a stream's
  };

  PushListener(Options options, std::shared_ptr<const PushDispatch> dispatch);
  ~PushListener();
  // Throws TcpError when the port cannot be had.
  void Start();
  void Stop();
  uint16_t port() const;

 private:
  void Serve(TcpStream& connection);

  Options options_;
  std::shared_ptr<const PushDispatch> dispatch_;
  std::unique_ptr<TcpServer> server_;
};

}  // namespace sn::console
