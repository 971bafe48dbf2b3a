/*
 * Logs in to the server over TCP and turns its reply into a Session. RunLogin sends the command,
 * name and password, checks the one-character verdict and hands the connection to ReadLoginReply,
 * which runs the section readers in wire order. Fields are told apart by position alone, so a
 * field whose value is dropped must still be read, or all that follow would shift. Malformed data
 * throws ReplyError, and RunLogin turns exceptions from the exchange into a connection error. The
 * session is built in a local object and reaches the caller after a complete reply.
 */
#include "console/login_exchange.h"

#include <algorithm>
#include <charconv>

#include "common/command_field.h"
#include "common/fixed_width_field.h"
#include "common/language_table.h"
#include "console/language_choice.h"
#include "console/local_host.h"

namespace sn::console {
namespace {

constexpr size_t kNameWidth = 100;
constexpr size_t kPasswordWidth = 100;

// Strips blanks at both ends: "  bob\t" gives first = 2 and length 4 - 2 + 1 = 3, so "bob".
// Without the early return, substr would throw on empty or blank-only text.
std::string Trim(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

// Reads the reply's fields one by one; every check that makes the reply malformed lives here.
class ReplyReader {
 public:
  explicit ReplyReader(TcpStream& connection) : connection_(connection) {}

  std::string Text(size_t width) { return ReceiveField(connection_, width); }

  // Takes the field whole or not at all: "12a" stops at the a and is refused, as are an empty
  // field, a leading blank or plus sign, and a value beyond int. "-5" passes; Count adds the range
  // check.
  int Number(size_t width, const char* what) {
    const std::string text = Text(width);
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end)
      throw ReplyError(std::string(what) + " is not a decimal number: \"" + text + "\"");
    return value;
  }

  // A count bounded before anything is read from it.
  int Count(size_t width, int max, const char* what) {
    const int n = Number(width, what);
    if (n < 0 || n > max)
      throw ReplyError(std::string(what) + " " + std::to_string(n) + " is out of bounds");
    return n;
  }

  // A field whose first character counts; it must not be empty.
  char First(size_t width, const char* what) {
    const std::string text = Text(width);
    if (text.empty()) throw ReplyError(std::string(what) + " is empty");
    return text[0];
  }

  // Six decimal fields in wave-header order: tag, byte rate, channels, bits, block, rate.
  AudioFormatRecord Format() {
    AudioFormatRecord f;
    f.formatTag = static_cast<uint16_t>(Number(10, "formatTag"));
    f.avgBytesPerSec = static_cast<uint32_t>(Number(10, "avgBytesPerSec"));
    f.channels = static_cast<uint16_t>(Number(10, "channels"));
    f.bitsPerSample = static_cast<uint16_t>(Number(10, "bitsPerSample"));
    f.blockAlign = static_cast<uint16_t>(Number(10, "blockAlign"));
    f.samplesPerSec = static_cast<uint32_t>(Number(10, "samplesPerSec"));
    return f;
  }

 private:
  TcpStream& connection_;
};

void ReadLanguages(ReplyReader& r, const LoginInput& input, Session& s) {
  const int nLang = r.Count(10, kMaxLanguages, "the language count");
  std::vector<Language> received(nLang);
  for (auto& lan : received) lan.name = r.Text(30);
  const int nTexts = r.Count(10, kMaxLanguages * kLanguageTextCount, "the text count");
  // Texts arrive interleaved, one per language in turn: with 3 languages, k = 4 is the second text
  // of the language at index 1. With no languages the fields are still read, and the test avoids a
  // division by zero.
  for (int k = 0; k < nTexts; ++k) {
    std::string text = r.Text(90);
    if (nLang > 0) received[k % nLang].texts.push_back(std::move(text));
  }
  s.languages = KeptLanguages(std::move(received));
  ApplyLanguage(s, input.rememberedLanguage);
}

void ReadUsers(ReplyReader& r, const std::string& loginName, Session& s) {
  const int nUsers = r.Count(10, kMaxUsers, "the user count");
  for (int i = 0; i < nUsers; ++i) {
    UserData u;
    u.name = r.Text(kNameWidth);
    r.Text(kPasswordWidth);  // never a stored password; the console keeps none
    const std::string active = r.Text(1);
    const std::string online = r.Text(1);
    u.allowedLines = r.Text(500);
    const std::string settings = r.Text(1);
    const std::string del = r.Text(1);
    u.description = r.Text(500);
    // The first user is the administrator: the flags are read but ignored, may be empty, and the
    // line list is dropped.
    if (i > 0) {
      for (const std::string* flag : {&active, &online, &settings, &del})
        if (flag->empty()) throw ReplyError("a user flag is empty");
      u.active = active[0] == '1';
      u.online = online[0] == '1';
      u.settings = settings[0] == '1';
      u.deleteRecords = del[0] == '1';
      // The session's own rights come from the entry whose name equals the login name; the
      // administrator is recognised by isAdmin below instead.
      if (u.name == loginName) {
        s.mayListenOnline = u.online;
        s.mayChangeSettings = u.settings;
        s.mayDeleteRecords = u.deleteRecords;
      }
    } else {
      u.allowedLines.clear();
    }
    s.users.push_back(std::move(u));
  }
  s.isAdmin = !s.users.empty() && loginName == s.users.front().name;
}

std::string NumberText(const Session& s, const std::string& number, int direction) {
  if (direction != 0) return s.Text(22) + (number.empty() ? " ..." : " " + number);
  return s.Text(21) + " " + number;
}

void ReadLines(ReplyReader& r, Session& s) {
  const int nLines = r.Count(10, kMaxLines, "the line count");
  s.hasLines = nLines > 0;
  std::string previousSerial;
  int port = 1;
  for (int row = 0; row < nLines; ++row) {
    const bool connected = r.First(1, "connected") == '1';
    if (connected) s.connectedLines.push_back(row);
    const std::string serial = r.Text(30);
    const bool vb = serial.size() > 8 && serial[8] == 'B';
    // Ports count up within a run of lines with the same serial, and a new run opens a panel:
    // serials A, A, B give ports 1, 2, 1 and two panels. A panel takes its connected state from
    // the first line of its run, and ReadDevices later finds it by serial.
    if (serial != previousSerial) {
      port = 1;
      DevicePanelState panel;
      panel.serial = serial;
      panel.connected = connected;
      s.devicePanels.push_back(std::move(panel));
    }
    previousSerial = serial;
    s.lineSerials.push_back(serial);
    LineRow line;
    line.name = r.Text(30);
    line.port = port;
    const bool recording = r.First(1, "recording") == '1';
    if (recording) s.recordingLines.push_back(row);
    // Number, extension and direction follow just when this flag is 1. They are read even for a
    // line that is not recording, then dropped.
    if (r.Text(1) == "1") {
      const std::string number = r.Text(40);
      const std::string extension = r.Text(40);
      const int direction = r.Number(2, "the direction");
      if (recording) {
        line.extension = extension;
        line.numberText = NumberText(s, number, direction);
      }
    }
    // Stays 0 for a line that is not VB; its mode field is read below just to keep the position.
    int mode = 0;
    if (vb) {
      mode = r.First(1, "a VB line's dial mode") == '1' ? 1 : 2;
    } else {
      r.Text(1);
    }
    s.lineDialModes.push_back(mode);
    s.lineRows.push_back(std::move(line));
    ++port;
  }
}

// Flags compared with "1" treat an empty or odd value as off, whereas fields read through Number
// throw on it.
void ReadGeneralSettings(ReplyReader& r, Session& s) {
  s.autostart = r.Text(1) == "1";
  s.startWithConsole = r.Text(1) == "1";
  s.trayOn = r.Text(1) == "1";
  s.recFolder = r.Text(500);
  s.useDb = r.Number(1, "useDb") != 0;
  s.dbFolder = r.Text(500);
  r.Text(1);  // reserved
  s.minLen = r.Number(10, "minLen");
  s.keepDays = r.Number(10, "keepDays");
  s.sizeLimit = r.Number(10, "sizeLimit");
  s.numberMode = r.Number(10, "numberMode");
  s.tariffFolder = r.Text(500);
  s.recFilter = r.Number(10, "recFilter");
  // ";" stands for an empty list on the wire.
  auto list = [&](size_t width) {
    std::string text = r.Text(width);
    return text == ";" ? std::string() : text;
  };
  s.excludeList = list(500);
  s.includeList = list(500);
  s.splitTransfers = r.Number(10, "splitTransfers") != 0;
  s.logging = r.Number(1, "logging") != 0;
  s.hiddenNumbers = r.Text(500);
}

// The list has no count: a marker field precedes each entry and "no" ends the list. The bound is
// tested after the marker, so exactly kMaxCodecs entries followed by "no" pass.
void ReadCodecs(ReplyReader& r, std::vector<CodecListEntry>& list) {
  while (r.Text(3) != "no") {
    if (static_cast<int>(list.size()) >= kMaxCodecs)
      throw ReplyError("a codec list is longer than " + std::to_string(kMaxCodecs));
    CodecListEntry entry;
    entry.format = r.Format();
    entry.name = r.Text(100);
    list.push_back(std::move(entry));
  }
}

void ReadDevices(ReplyReader& r, Session& s) {
  const int nVa = r.Count(10, kMaxDevicesPerFamily, "the VA count");
  for (int i = 0; i < nVa; ++i) {
    const std::string serial = r.Text(30);
    const std::string idleA = r.Text(3);
    const std::string idleB = r.Text(3);
    const std::string signal = r.Text(1);
    const std::string ctiKind = r.Text(1);
    for (auto& panel : s.devicePanels) {
      if (panel.serial != serial) continue;
      // An idleA of "256" means there are no idle values, so both are blanked; idleB itself is not
      // tested.
      panel.hasIdleValues = idleA != "256";
      panel.idleA = panel.hasIdleValues ? idleA : std::string();
      panel.idleB = panel.hasIdleValues ? idleB : std::string();
      panel.signalMissing = signal == "-";
      break;
    }
    // Both lists grow together, so an index means the same device in each; VA devices come first,
    // then VB, then VC. A serial without a panel is listed too.
    s.deviceSerials.push_back(serial);
    s.deviceCtiKinds.push_back(ctiKind != "0");
  }
  for (const char* family : {"the VB count", "the VC count"}) {
    const int n = r.Count(10, kMaxDevicesPerFamily, family);
    for (int i = 0; i < n; ++i) {
      s.deviceSerials.push_back(r.Text(30));
      s.deviceCtiKinds.push_back(r.Text(1) != "0");
    }
  }
}

}  // namespace

// Expects the verdict field to have been read already and a fresh session, since the readers
// append to its lists. On an exception s is left partly filled.
void ReadLoginReply(TcpStream& connection, const LoginInput& input, Session& s) {
  ReplyReader r(connection);
  const std::string loginName = Trim(input.userTyped);
  ReadLanguages(r, input, s);
  ReadUsers(r, loginName, s);
  ReadLines(r, s);
  ReadGeneralSettings(r, s);
  s.vbFormat = r.Format();
  s.vaFormat = r.Format();
  ReadCodecs(r, s.vbCodecs);
  ReadCodecs(r, s.vaCodecs);
  ReadDevices(r, s);
}

LoginResult RunLogin(const LoginInput& input) {
  LoginResult result;
  const std::string host = Trim(input.hostTyped);
  Session s;
  try {
    TcpStream connection = TcpStream::Connect(host, input.port, input.connectTimeout);
    connection.SetReadTimeout(input.readTimeout);
    connection.SetWriteTimeout(input.readTimeout);
    SendCommandField(connection, 'a');
    SendField(connection, Trim(input.userTyped), kNameWidth);
    SendField(connection, Trim(input.passwordTyped), kPasswordWidth);
    const std::string first = ReceiveField(connection, 1);
    if (first.empty()) throw ReplyError("the first reply field is empty");
    // '0' is a refusal and ends the exchange; after another character the rest of the reply is
    // read.
    if (first[0] == '0') {
      result.outcome = LoginOutcome::kRefused;
      return result;
    }
    ReadLoginReply(connection, input, s);
  } catch (const std::exception& e) {  // TcpError, ReplyError, a name that does not resolve
    result.outcome = LoginOutcome::kConnectionError;
    result.detail = e.what();
    return result;
  }
  // Reached after a complete reply; the earlier returns leave result.session untouched.
  s.loginName = Trim(input.userTyped);
  s.loginPassword = Trim(input.passwordTyped);
  s.serverHost = host;
  s.serverIsLocal = IsLocalHost(host);
  s.loggedIn = true;
  result.outcome = LoginOutcome::kAccepted;
  result.session = std::move(s);
  return result;
}

}  // namespace sn::console
