#pragma once
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "common/protocol/login_messages.h"
#include "console/session/session.h"
#include "platform/tcp_stream.h"

namespace sn::console {

// What the login dialog hands to the exchange.
struct LoginInput {
  std::string userTyped;  // as typed; trimmed for the request
  std::string passwordTyped;
  std::string hostTyped;
  uint16_t port = 5517;
  std::string rememberedLanguage = "Русский";
  std::chrono::milliseconds connectTimeout{3000};
  std::chrono::milliseconds readTimeout{10000};
};

enum class LoginOutcome {
  kAccepted,
  kRefused,          // the server answered "0": text 144
  kConnectionError,  // no server, a time-out, a short or malformed reply: text 145
};

struct LoginResult {
  LoginOutcome outcome = LoginOutcome::kConnectionError;
  std::string detail;  // why a connection error happened, for the log
  Session session;     // whole when accepted, otherwise empty
};

// A reply the console cannot take: short, malformed, or with counts beyond its bounds.
class ReplyError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Bounds on the reply's counts, far above any installation, checked before anything is kept.
inline constexpr int kMaxLanguages = 64;
inline constexpr int kMaxUsers = 1000;

// The whole exchange on a connection of its own: connect, "a", the reply into a fresh
// session. Blocks; the windows run it off their thread.
LoginResult RunLogin(const LoginInput& input);

// The console's reading of an accepted reply (decoded by the one catalogue) into `session`:
// the languages kept and chosen with the remembered name, the rights of the logged-in user,
// the line grid with its ports, panels and dial modes, settings, formats and devices.
// Throws ReplyError beyond the console's bounds.
void FillSession(const LoginReply& reply, const LoginInput& input, Session& session);

}  // namespace sn::console
