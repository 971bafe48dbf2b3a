#include "server/dispatcher.h"

#include <stdexcept>

#include "common/protocol/command_field.h"
#include "server/peer_rights.h"

namespace sn::server {
namespace {

size_t SlotOf(char letter) {
  if (!RuleOf(letter)) throw std::invalid_argument(std::string("no request '") + letter + "'");
  return static_cast<size_t>(letter - 'a');
}

}  // namespace

void Dispatcher::Add(char letter, RequestReader reader) {
  const size_t slot = SlotOf(letter);
  if (readers_[slot] || handlers_[slot])
    throw std::invalid_argument(std::string("request '") + letter + "' has a handler");
  readers_[slot] = std::move(reader);
}

void Dispatcher::AddHandler(char letter, RequestAction handler) {
  const size_t slot = SlotOf(letter);
  if (readers_[slot] || handlers_[slot])
    throw std::invalid_argument(std::string("request '") + letter + "' has a handler");
  handlers_[slot] = std::move(handler);
}

void Dispatcher::Serve(TcpStream& connection) {
  try {
    const char letter = ReceiveCommandField(connection);
    const std::optional<RequestRule> rule = RuleOf(letter);
    if (!rule) return;
    const size_t slot = static_cast<size_t>(letter - 'a');
    if (!readers_[slot] && !handlers_[slot]) return;
    RequestContext context{connection, connection.PeerAddress(), state_};
    // Another local account's socket from a console's address is not that console.
    if (rule->admission != Admission::kOpen &&
        !LocalIdentityHolds(state_, connection, context.peer))
      return;
    if (rule->admission == Admission::kRegistered && !ActivePeerUser(state_, context.peer))
      return;  // nothing more is read, nothing is answered
    if (handlers_[slot]) {
      if (rule->right != Right::kNone && !CheckPeerRight(state_, context.peer, rule->right)) return;
      handlers_[slot](context);
      return;
    }
    const RequestAction action = readers_[slot](context);
    if (rule->right != Right::kNone && !CheckPeerRight(state_, context.peer, rule->right)) return;
    if (action) action(context);
  } catch (...) {
    // A failed request ends silently; the connection is closed by the listener.
  }
}

}  // namespace sn::server
