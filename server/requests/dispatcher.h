#pragma once
#include <array>
#include <functional>
#include <string>

#include "platform/tcp_stream.h"
#include "server/requests/request_failure_log.h"
#include "server/requests/request_rules.h"
#include "server/server_state.h"

namespace sn::server {

// One request on its own connection: the command field has been read. What else a handler
// may touch, it is given at its registration, so that its signature names it.
struct RequestContext {
  TcpStream& connection;
  const std::string peer;  // dotted IPv4 of the sender
};

// What an admitted request does, after every field was read.
using RequestAction = std::function<void(RequestContext&)>;
// Reads every field of its request (and nothing else: no lock, no file) and returns what
// the request does; an empty action does nothing.
using RequestReader = std::function<RequestAction(RequestContext&)>;

// `ServerExecute`: one request per connection, handed to the handler of its command letter.
// Empty, unknown and upper-case letters, and letters without a handler yet, are closed
// without an answer. Admission and the right come from kRequestRules: a request that needs
// a registered address is refused before its fields are read; the right is checked after
// the reader has read the fields and before the action runs. A refused request changes
// nothing and gets no answer. A refused or failed request (a handler's RequestFailure or
// any other exception) ends without an answer and with one line in the log.
class Dispatcher {
 public:
  // Admission and rights read the console list and the users; refusals go to the log.
  Dispatcher(ServerCommon& common, SettingsStore& data, ConsoleRegistry& consoles)
      : common_(common), data_(data), consoles_(consoles), failures_(common.log) {}

  // Registers the handler of one of the 21 request letters (std::invalid_argument for any
  // other letter or a second registration).
  void Add(char letter, RequestReader reader);
  // The same, for a reader that is given `parts` beside its request.
  template <class Parts>
  void Add(char letter, RequestAction (*reader)(RequestContext&, const Parts&), Parts parts) {
    Add(letter, RequestReader([reader, parts](RequestContext& r) { return reader(r, parts); }));
  }
  // For a request whose handler reads and acts in one go ("w", "s", "j"); its right, when
  // the rules name one, is checked before it runs.
  void AddHandler(char letter, RequestAction handler);

  // The listener's connection handler.
  void Serve(TcpStream& connection);

 private:
  void Refused(char letter, const std::string& peer, const std::string& reason);

  ServerCommon& common_;
  SettingsStore& data_;
  ConsoleRegistry& consoles_;
  RequestFailureLog failures_;
  std::array<RequestReader, 26> readers_{};
};

}  // namespace sn::server
