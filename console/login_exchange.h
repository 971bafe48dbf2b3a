#pragma once
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "console/session.h"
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

// A reply that breaks its layout: a count out of bounds, a number that is not decimal, an
// empty field whose first character counts.
class ReplyError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Bounds on the reply's counts, far above any installation, checked before anything is kept.
inline constexpr int kMaxLanguages = 64;
inline constexpr int kMaxUsers = 1000;
inline constexpr int kMaxLines = 1024;
inline constexpr int kMaxCodecs = 256;
inline constexpr int kMaxDevicesPerFamily = 64;

// The whole exchange on a connection of its own: connect, "a", the reply into a fresh
// session. Blocks; the windows run it off their thread.
LoginResult RunLogin(const LoginInput& input);

// Reads the accepted reply after its first field into `session` (languages chosen with the
// remembered name); throws ReplyError or TcpError.
void ReadLoginReply(TcpStream& connection, const LoginInput& input, Session& session);

}  // namespace sn::console
