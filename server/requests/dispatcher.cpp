#include "server/requests/dispatcher.h"

#include <stdexcept>

#include "common/protocol/command_field.h"
#include "common/protocol/decode_result.h"
#include "server/requests/peer_rights.h"
#include "server/requests/request_failure.h"

namespace sn::server {
namespace {

size_t SlotOf(char letter) {
  return static_cast<size_t>(letter - 'a');
}

}  // namespace

void Dispatcher::Add(char letter, RequestReader reader) {
  if (!RuleOf(letter)) throw std::invalid_argument(std::string("no request '") + letter + "'");
  RequestReader& slot = readers_[SlotOf(letter)];
  if (slot) throw std::invalid_argument(std::string("request '") + letter + "' has a handler");
  slot = std::move(reader);
}

void Dispatcher::AddHandler(char letter, RequestAction handler) {
  // A reader that reads nothing: the handler runs as its action, after the right is checked.
  Add(letter, [handler = std::move(handler)](RequestContext&) { return handler; });
}

void Dispatcher::Refused(char letter, const std::string& peer, const std::string& reason) {
  if (letter == '\0') return;  // a connection that sent no letter made no request
  failures_.Write(common_.clock->Monotonic(), letter, peer, reason);
}

void Dispatcher::Serve(TcpStream& connection) {
  char letter = '\0';
  std::string peer;
  try {
    letter = ReceiveCommandField(connection);
    if (letter == '\0') return;  // no request at all
    peer = connection.PeerAddress();
    const std::optional<RequestRule> rule = RuleOf(letter);
    const size_t slot = SlotOf(letter);
    if (!rule || !readers_[slot]) return Refused(letter, peer, "неизвестный запрос");
    RequestContext context{connection, peer};
    // Another local account's socket from a console's address is not that console.
    if (rule->admission != Admission::kOpen && !LocalIdentityHolds(consoles_, connection, peer))
      return Refused(letter, peer, "адрес не зарегистрирован для этой учётной записи");
    if (rule->admission == Admission::kRegistered && !ActivePeerUser(data_, consoles_, peer))
      return Refused(letter, peer, "адрес не зарегистрирован");  // nothing more is read
    const RequestAction action = readers_[slot](context);
    if (rule->right != Right::kNone && !CheckPeerRight(data_, consoles_, peer, rule->right))
      return Refused(letter, peer, "нет права");
    if (action) action(context);
  } catch (const RequestFailure& e) {
    Refused(letter, peer, e.what());
  } catch (const ProtocolError& e) {
    Refused(letter, peer, std::string("запрос не прочитан: ") + e.what());
  } catch (const std::exception& e) {
    Refused(letter, peer, e.what());
  } catch (...) {
    Refused(letter, peer, "неизвестная ошибка");
  }
  // The connection is closed by the listener.
}

}  // namespace sn::server
