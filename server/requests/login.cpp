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
  explicit PasswordCheckSlot(SettingsStore& data) : data_(data) { data_.passwordChecks.acquire(); }
  ~PasswordCheckSlot() { data_.passwordChecks.release(); }
  PasswordCheckSlot(const PasswordCheckSlot&) = delete;
  PasswordCheckSlot& operator=(const PasswordCheckSlot&) = delete;

 private:
  SettingsStore& data_;
};

void Refuse(TcpStream& connection) {
  Send(connection, LoginReply{});
}

// A refused try counts towards the address's throttling; its first one per episode is
// logged, with the name as typed and never the password.
void RefuseTry(RequestContext& request, const LoginParts& parts, const LoginRequest& login) {
  if (parts.data.loginThrottle.Failed(request.peer, parts.common.clock->Monotonic())) {
    // The name is the sender's text: a line break in it must not forge a line of the log.
    std::string name = login.userName;
    std::replace_if(
        name.begin(), name.end(), [](char c) { return c >= 0 && c < ' '; }, '?');
    parts.common.log.Write("Вход отклонён: адрес " + request.peer + ", пользователь \"" + name +
                           "\"");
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

Candidates CopyCandidates(SettingsStore& data, const std::string& name) {
  Candidates c;
  std::lock_guard lock(data.dataLock);
  const auto& users = data.settings.users;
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

void BuildCodecListsOnce(SettingsStore& data) {
  if (!data.codecList1) data.codecList1 = BuildCodecList(CodecList::kList1);
  if (!data.codecList2) data.codecList2 = BuildCodecList(CodecList::kList2);
}

// Called under dataLock, which guards the spool watcher's list.
bool RecordingInProgress(const SettingsStore& data, const std::string& serial, int channel) {
  return channel > 0 && channel < 256 &&
         data.activeRecordings.Contains(serial, static_cast<uint8_t>(channel));
}

// The rest of the reply from the shared state, and the console's registration, all under
// dataLock; false when the login is refused after all. Nothing is written to the socket here.
bool FillUnderDataLock(const LoginParts& parts, const std::string& peer, const PeerOwner& owner,
                       const std::string& userName, size_t index, const std::string& verifiedSlot,
                       RecorderSnapshot& recorders, LoginReply& reply) {
  SettingsStore& data = parts.data;
  std::lock_guard lock(data.dataLock);
  const auto& users = data.settings.users;
  // The user may have changed while its password was checked.
  if (index >= users.size() || users[index].name != userName ||
      users[index].password != verifiedSlot || !users[index].active)
    return false;

  BuildCodecListsOnce(data);
  reply.languages = {data.languages.names, data.languages.texts};
  reply.users = users;
  for (UserData& u : reply.users) u.password.clear();
  MarkRecordings(recorders, [&](const std::string& serial, int channel) {
    return RecordingInProgress(data, serial, channel);
  });
  if (data.settings.general.numberMode == 3)
    AddLineCalls(parts.lines, parts.common.log, recorders.lines);
  reply.lines = std::move(recorders.lines);
  reply.general = data.settings.general;
  reply.fmt1 = HeldFormat(data.settings.fmt1, CodecList::kList1);
  reply.fmt2 = HeldFormat(data.settings.fmt2, CodecList::kList2);
  reply.codecs1 = OfferedCodecs(*data.codecList1);
  reply.codecs2 = OfferedCodecs(*data.codecList2);
  reply.va = std::move(recorders.va);
  reply.vb = std::move(recorders.vb);
  reply.vc = std::move(recorders.vc);
  // Registered before the reply goes out, so that no push made meanwhile misses it; the
  // account first, so that no request of another one is taken as this console's meanwhile.
  parts.consoles.localLogins.Record(peer, owner);
  return parts.consoles.list.Register(peer, userName);
}

}  // namespace

const std::string& DummySlot(SettingsStore& data) {
  std::call_once(data.dummySlotMade, [&] {
    data.dummySlot = HashPassword("no user of this name", data.passwordLimits);
  });
  return data.dummySlot;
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

void ServeLogin(RequestContext& request, const LoginParts& parts, const LoginRequest& login) {
  ServerCommon& common = parts.common;
  const LoginThrottle::Millis delay =
      parts.data.loginThrottle.DelayFor(request.peer, common.clock->Monotonic());
  if (delay.count() > 0) common.clock->SleepFor(delay);
  const Candidates candidates = CopyCandidates(parts.data, login.userName);
  if (!candidates.anyUser) return RefuseTry(request, parts, login);
  std::optional<size_t> found;
  {
    PasswordCheckSlot slot(parts.data);
    if (candidates.users.empty())
      VerifyPassword(DummySlot(parts.data), login.password);
    else
      found = FindLoginUser(candidates.users, login.userName, login.password);
  }
  if (!found) return RefuseTry(request, parts, login);
  const size_t index = candidates.indices[*found];
  const std::string& verifiedSlot = candidates.users[*found].password;

  // What lies outside the data server's own state is read before dataLock is taken.
  LoginReply reply;
  reply.accepted = true;
  if (common.host) {
    reply.autostart = common.host->ReadAutostart();
    const LauncherOptions options = common.host->ReadLauncherOptions();
    reply.startWithConsole = options.startWithConsole;
    reply.trey = options.trey;
  }
  RecorderSnapshot recorders = ReadRecorderSnapshot(common.paths.managerDir);
  const PeerOwner owner = OwnerOfPeer(parts.consoles, request.connection);

  if (!FillUnderDataLock(parts, request.peer, owner, login.userName, index, verifiedSlot, recorders,
                         reply))
    return Refuse(request.connection);
  try {
    Send(request.connection, reply);
  } catch (...) {
    parts.consoles.list.Remove(request.peer);
    throw;
  }
}

void AddLogin(Dispatcher& dispatcher, const LoginParts& parts) {
  dispatcher.Add(LoginRequest::kLetter, [parts](RequestContext& request) -> RequestAction {
    Decoded<LoginRequest> login = Receive<LoginRequest>(request.connection);
    ThrowUnlessRead(login);
    return [parts, login = std::move(login.value())](RequestContext& r) {
      ServeLogin(r, parts, login);
    };
  });
}

}  // namespace sn::server
