#include "server/requests/login.h"

#include <algorithm>

#include "common/protocol/message_codec.h"
#include "common/settings/password_hash.h"
#include "server/requests/login_line_calls.h"
#include "server/requests/offered_codecs.h"
#include "server/requests/peer_rights.h"
#include "server/requests/recorder_snapshot.h"
#include "server/requests/request_failure.h"

namespace sn::server {
namespace {

// Holds one of the capped password checks.
class PasswordCheckSlot {
 public:
  explicit PasswordCheckSlot(ServerState& state) : state_(state) {
    state_.data.passwordChecks.acquire();
  }
  ~PasswordCheckSlot() { state_.data.passwordChecks.release(); }
  PasswordCheckSlot(const PasswordCheckSlot&) = delete;
  PasswordCheckSlot& operator=(const PasswordCheckSlot&) = delete;

 private:
  ServerState& state_;
};

void Refuse(TcpStream& connection) {
  Send(connection, LoginReply{});
}

// A refused try counts towards the address's throttling; its first one per episode is
// logged, with the name as typed and never the password.
void RefuseTry(RequestContext& request, const LoginRequest& login) {
  ServerState& state = request.state;
  if (state.data.loginThrottle.Failed(request.peer, state.clock->Monotonic())) {
    // The name is the sender's text: a line break in it must not forge a line of the log.
    std::string name = login.userName;
    std::replace_if(
        name.begin(), name.end(), [](char c) { return c >= 0 && c < ' '; }, '?');
    state.log.Write("Вход отклонён: адрес " + request.peer + ", пользователь \"" + name + "\"");
  }
  Refuse(request.connection);
}

// The users that may be the login user: the name's entries, with their slots copied so that
// the slow check runs without dataLock.
struct Candidates {
  bool anyUser = false;
  std::vector<UserData> users;  // only name, password slot and active are kept
  std::vector<size_t> indices;
};

Candidates CopyCandidates(ServerState& state, const std::string& name) {
  Candidates c;
  std::lock_guard lock(state.data.dataLock);
  const auto& users = state.data.settings.users;
  c.anyUser = !users.empty();
  for (size_t i = 0; i < users.size(); ++i) {
    if (users[i].name != name) continue;
    UserData u;
    u.name = users[i].name;
    u.password = users[i].password;
    u.active = users[i].active;
    c.users.push_back(std::move(u));
    c.indices.push_back(i);
  }
  return c;
}

AudioFormatRecord HeldFormat(const std::optional<StoredAudioFormat>& held, CodecList list) {
  return held ? held->record : NativeFormat(list).record;
}

void BuildCodecListsOnce(ServerState& state) {
  if (!state.data.codecList1) state.data.codecList1 = BuildCodecList(CodecList::kList1);
  if (!state.data.codecList2) state.data.codecList2 = BuildCodecList(CodecList::kList2);
}

// Called under dataLock, which guards the spool watcher's list.
bool RecordingInProgress(ServerState& state, const std::string& serial, int channel) {
  return channel > 0 && channel < 256 &&
         state.data.activeRecordings.Contains(serial, static_cast<uint8_t>(channel));
}

// The rest of the reply from the shared state, and the console's registration, all under
// dataLock; false when the login is refused after all. Nothing is written to the socket here.
bool FillUnderDataLock(ServerState& state, const std::string& peer, const PeerOwner& owner,
                       const std::string& userName, size_t index, const std::string& verifiedSlot,
                       RecorderSnapshot& recorders, LoginReply& reply) {
  std::lock_guard lock(state.data.dataLock);
  const auto& users = state.data.settings.users;
  // The user may have changed while its password was checked.
  if (index >= users.size() || users[index].name != userName ||
      users[index].password != verifiedSlot || !users[index].active)
    return false;

  BuildCodecListsOnce(state);
  reply.languages = {state.data.languages.names, state.data.languages.texts};
  reply.users = users;
  for (UserData& u : reply.users) u.password.clear();
  MarkRecordings(recorders, [&](const std::string& serial, int channel) {
    return RecordingInProgress(state, serial, channel);
  });
  if (state.data.settings.general.numberMode == 3) AddLineCalls(state, recorders.lines);
  reply.lines = std::move(recorders.lines);
  reply.general = state.data.settings.general;
  reply.fmt1 = HeldFormat(state.data.settings.fmt1, CodecList::kList1);
  reply.fmt2 = HeldFormat(state.data.settings.fmt2, CodecList::kList2);
  reply.codecs1 = OfferedCodecs(*state.data.codecList1);
  reply.codecs2 = OfferedCodecs(*state.data.codecList2);
  reply.va = std::move(recorders.va);
  reply.vb = std::move(recorders.vb);
  reply.vc = std::move(recorders.vc);
  // Registered before the reply goes out, so that no push made meanwhile misses it; the
  // account first, so that no request of another one is taken as this console's meanwhile.
  state.consoles.localLogins.Record(peer, owner);
  return state.consoles.list.Register(peer, userName);
}

}  // namespace

const std::string& DummySlot(ServerState& state) {
  std::call_once(state.data.dummySlotMade, [&] {
    state.data.dummySlot = HashPassword("no user of this name", state.data.passwordLimits);
  });
  return state.data.dummySlot;
}

std::optional<size_t> FindLoginUser(const std::vector<UserData>& users, const std::string& name,
                                    const std::string& password) {
  std::optional<size_t> found;
  for (size_t i = 0; i < users.size(); ++i) {
    if (users[i].name != name) continue;
    const bool verified = VerifyPassword(users[i].password, password);
    if (verified && users[i].active && !found) found = i;
  }
  return found;
}

void ServeLogin(RequestContext& request, const LoginRequest& login) {
  ServerState& state = request.state;
  const LoginThrottle::Millis delay =
      state.data.loginThrottle.DelayFor(request.peer, state.clock->Monotonic());
  if (delay.count() > 0) state.clock->SleepFor(delay);
  const Candidates candidates = CopyCandidates(state, login.userName);
  if (!candidates.anyUser) return RefuseTry(request, login);
  std::optional<size_t> found;
  {
    PasswordCheckSlot slot(state);
    if (candidates.users.empty())
      VerifyPassword(DummySlot(state), login.password);
    else
      found = FindLoginUser(candidates.users, login.userName, login.password);
  }
  if (!found) return RefuseTry(request, login);
  const size_t index = candidates.indices[*found];
  const std::string& verifiedSlot = candidates.users[*found].password;

  // What lies outside the data server's own state is read before dataLock is taken.
  LoginReply reply;
  reply.accepted = true;
  if (state.host) {
    reply.autostart = state.host->ReadAutostart();
    const LauncherOptions options = state.host->ReadLauncherOptions();
    reply.startWithConsole = options.startWithConsole;
    reply.trey = options.trey;
  }
  RecorderSnapshot recorders = ReadRecorderSnapshot(state.paths.managerDir);
  const PeerOwner owner = OwnerOfPeer(state, request.connection);

  if (!FillUnderDataLock(state, request.peer, owner, login.userName, index, verifiedSlot, recorders,
                         reply))
    return Refuse(request.connection);
  try {
    Send(request.connection, reply);
  } catch (...) {
    state.consoles.list.Remove(request.peer);
    throw;
  }
}

void AddLogin(Dispatcher& dispatcher) {
  dispatcher.Add(LoginRequest::kLetter, [](RequestContext& request) -> RequestAction {
    StreamSource source(request.connection);
    Decoded<LoginRequest> login = Decode<LoginRequest>(source);
    ThrowUnlessRead(login);
    return [login = std::move(login.value())](RequestContext& r) { ServeLogin(r, login); };
  });
}

}  // namespace sn::server
