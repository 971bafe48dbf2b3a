#include "console/session/login_exchange.h"

#include <algorithm>

#include "common/protocol/login_messages.h"
#include "common/protocol/message_codec.h"
#include "common/settings/language_table.h"
#include "common/text/trimmed.h"
#include "console/session/language_choice.h"
#include "console/session/local_host.h"

namespace sn::console {
namespace {

// The largest login reply a console reads: every bounded section full, with room to spare.
// Counts are checked against it before anything is kept.
constexpr size_t kMaxLoginReplyBytes = 8u << 20;

void TakeLanguages(const LanguageSection& section, const LoginInput& input, Session& s) {
  const size_t nLang = section.names.size();
  if (nLang > static_cast<size_t>(kMaxLanguages) ||
      section.texts.size() > static_cast<size_t>(kMaxLanguages) * kLanguageTextCount)
    throw ReplyError("more languages or texts than a console keeps");
  std::vector<Language> received(nLang);
  for (size_t i = 0; i < nLang; ++i) received[i].name = section.names[i];
  // Index by index, all languages of one index together: text k is language k mod nLang's.
  if (nLang > 0)
    for (size_t k = 0; k < section.texts.size(); ++k)
      received[k % nLang].texts.push_back(section.texts[k]);
  s.languages = KeptLanguages(std::move(received));
  ApplyLanguage(s, input.rememberedLanguage);
}

void TakeUsers(const std::vector<UserData>& users, const std::string& loginName, Session& s) {
  if (users.size() > static_cast<size_t>(kMaxUsers)) throw ReplyError("too many users");
  for (size_t i = 0; i < users.size(); ++i) {
    UserData u = users[i];
    u.password.clear();  // the console keeps no password of the reply
    if (i == 0) {
      // The administrator holds every right through isAdmin; its own flags stay clear.
      u.active = u.online = u.settings = u.deleteRecords = false;
      u.allowedLines.clear();
    } else if (u.name == loginName) {
      s.mayListenOnline = u.online;
      s.mayChangeSettings = u.settings;
      s.mayDeleteRecords = u.deleteRecords;
    }
    s.users.push_back(std::move(u));
  }
  s.isAdmin = !s.users.empty() && loginName == s.users.front().name;
}

std::string NumberText(const Session& s, const std::string& number, int direction) {
  if (direction != 0) return s.Text(22) + (number.empty() ? " ..." : " " + number);
  return s.Text(21) + " " + number;
}

void TakeLines(const std::vector<LineStatusRecord>& lines, Session& s) {
  s.hasLines = !lines.empty();
  for (size_t i = 0; i < lines.size(); ++i) {
    const LineStatusRecord& l = lines[i];
    const int row = static_cast<int>(i);
    if (l.connected) s.connectedLines.push_back(row);
    // A new recorder: its own device panel, and its ports count from 1. A recorder whose
    // lines come again after another's keeps its one panel and counts on.
    const auto ports = std::count(s.lineSerials.begin(), s.lineSerials.end(), l.serial);
    if (ports == 0) {
      DevicePanelState panel;
      panel.serial = l.serial;
      panel.connected = l.connected;
      s.devicePanels.push_back(std::move(panel));
    }
    s.lineSerials.push_back(l.serial);
    LineRow line;
    line.name = l.lineName;
    line.port = static_cast<int>(ports) + 1;
    if (l.recording) {
      s.recordingLines.push_back(row);
      if (l.call) {
        line.extension = l.call->extension;
        line.numberText = NumberText(s, l.call->number, l.call->direction);
      }
    }
    const bool vb = l.serial.size() > 8 && l.serial[8] == 'B';
    s.lineDialModes.push_back(vb ? (l.toneDialling ? 1 : 2) : 0);
    s.lineRows.push_back(std::move(line));
  }
}

void TakeSettings(const LoginReply& reply, Session& s) {
  s.autostart = reply.autostart;
  s.startWithConsole = reply.startWithConsole;
  s.trayOn = reply.trey;
  TakeGeneralSettings(s, reply.general);
  s.vbFormat = reply.fmt1;
  s.vaFormat = reply.fmt2;
  s.vbCodecs = reply.codecs1;
  s.vaCodecs = reply.codecs2;
}

void TakeDevices(const LoginReply& reply, Session& s) {
  for (const VaDeviceEntry& d : reply.va) {
    for (auto& panel : s.devicePanels) {
      if (panel.serial != d.serial) continue;
      // 256 is "no idle pattern learned": both boxes stay empty.
      panel.hasIdleValues = d.idleA != 256;
      panel.idleA = panel.hasIdleValues ? std::to_string(d.idleA) : std::string();
      panel.idleB = panel.hasIdleValues ? std::to_string(d.idleB) : std::string();
      panel.signalMissing = d.signal == "-";
      break;
    }
    s.deviceSerials.push_back(d.serial);
    s.deviceCtiKinds.push_back(d.ctiKind);
  }
  for (const VbDeviceEntry& d : reply.vb) {
    s.deviceSerials.push_back(d.serial);
    s.deviceCtiKinds.push_back(d.ctiKind);
  }
  for (const VcDeviceEntry& d : reply.vc) {
    s.deviceSerials.push_back(d.serial);
    s.deviceCtiKinds.push_back(true);  // its flag is always "1"
  }
}

}  // namespace

void FillSession(const LoginReply& reply, const LoginInput& input, Session& s) {
  TakeLanguages(reply.languages, input, s);
  TakeUsers(reply.users, Trimmed(input.userTyped), s);
  TakeLines(reply.lines, s);
  TakeSettings(reply, s);
  TakeDevices(reply, s);
}

LoginResult RunLogin(const LoginInput& input) {
  LoginResult result;
  const std::string host = Trimmed(input.hostTyped);
  Session s;
  try {
    TcpStream connection = TcpStream::Connect(host, input.port, input.connectTimeout);
    connection.SetReadTimeout(input.readTimeout);
    connection.SetWriteTimeout(input.readTimeout);
    Send(connection, LoginRequest{Trimmed(input.userTyped), Trimmed(input.passwordTyped)});
    Decoded<LoginReply> reply = Receive<LoginReply>(connection, kMaxLoginReplyBytes);
    if (!reply.ok()) throw ReplyError(reply.error().what);
    if (!reply.value().accepted) {
      result.outcome = LoginOutcome::kRefused;
      return result;
    }
    FillSession(reply.value(), input, s);
  } catch (const std::exception& e) {  // TcpError, ReplyError, a name that does not resolve
    result.outcome = LoginOutcome::kConnectionError;
    result.detail = e.what();
    return result;
  }
  s.loginName = Trimmed(input.userTyped);
  s.loginPassword = Trimmed(input.passwordTyped);
  s.serverHost = host;
  s.serverIsLocal = IsLocalHost(host);
  s.loggedIn = true;
  result.outcome = LoginOutcome::kAccepted;
  result.session = std::move(s);
  return result;
}

}  // namespace sn::console
