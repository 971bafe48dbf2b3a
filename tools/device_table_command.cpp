/*
 * Gives a recorder a slot in its family's device table and sets the slot's idle pair and line
 * names. RunDeviceTableCommand checks the whole command line first, then finds the slot by serial
 * or has ClaimSlot prepare a free one, and writes the given settings last. A wrong argument thus
 * returns 2 with the table unchanged, while a table that is full or cannot be read or written
 * returns 1.
 */
#include "tools/device_table_command.h"

#include <map>
#include <optional>
#include <ostream>

#include "common/settings/device_table.h"
#include "common/system/program_usage.h"
#include "common/text/text_codec.h"

namespace sn::tools {
namespace {

constexpr int kTableAttempts = 20;

// Takes one or two hexadecimal digits: "D5" gives the byte D5, "5" gives 05. The digit test comes
// before stoul, which would accept a sign or "0x" and throw on text that is no number.
bool ParseHexByte(const std::string& text, char* value) {
  if (text.empty() || text.size() > 2 ||
      text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
    return false;
  *value = static_cast<char>(std::stoul(text, nullptr, 16));
  return true;
}

std::optional<int> ParseLine(const std::string& text, int lines) {
  if (text.empty() || text.size() > 2 || text.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  const int line = std::stoi(text);
  if (line < 1 || line > lines) return std::nullopt;
  return line;
}

// A slot made ready for a recorder as the discovery makes it for one seen the first time,
// but absent until the service finds it; its serial is written last.
bool ClaimSlot(const DeviceTable& table, int k, const std::string& serial) {
  const std::string blank(slot::kLineNameWidth, ' ');
  // The quality is stored as one byte with the value 100, not as the text "100".
  const std::string full(1, static_cast<char>(100));
  bool ok = table.Write(k, slot::kConnected, "-");
  switch (table.info().family) {
    case Family::kVA:
      // The count of 1 makes a string of one zero byte; the literal "\0" would convert to an empty
      // string.
      ok = ok && table.Write(k, slot::kVaIdleA, std::string(1, '\0')) &&
           table.Write(k, slot::kVaIdleB, std::string(1, '\0')) &&
           table.Write(k, slot::kVaSignal, "-") && table.Write(k, slot::kVaLearnRequest, "-") &&
           table.Write(k, slot::kVaCtiKind, "-") && table.Write(k, slot::kVaQuality, full);
      break;
    case Family::kVB:
      for (int line = 1; line <= 4 && ok; ++line) ok = table.Write(k, slot::VbDialMode(line), "-");
      ok = ok && table.Write(k, slot::kVbCtiKind, "-") && table.Write(k, slot::kVbQuality, full);
      break;
    case Family::kVC:
      ok = ok && table.Write(k, slot::kVcSpare, "-") && table.Write(k, slot::kVcQuality, full);
      break;
  }
  // Blanks wipe names an earlier recorder may have left in the slot.
  for (int line = 1; line <= table.info().lines && ok; ++line)
    ok = table.Write(k, slot::LineNameOffset(table.info().family, line), blank);
  // After a failed write the serial is not written, so a half-prepared slot is not bound to this
  // recorder.
  return ok && table.Write(k, slot::kSerial, serial);
}

}  // namespace

const char* DeviceTableUsage() {
  return R"(Usage: sn-device-table ROOT SERIAL [--idle HH,HH] [--name LINE=NAME]...

Gives the recorder SERIAL its slot in the device table of its family (ROOT/SNManager/VA, VB
or VC): the slot that holds its serial, or else the first free one, made ready as for a
recorder seen the first time. Then sets what is given:

  --idle HH,HH     VA: the idle pair of the recorder's lines, in hexadecimal (55,D5)
  --name LINE=NAME the name of a line (VA 1-30, VB 1-4, VC 1-8; up to 16 characters);
                   only named lines are recorded. An empty NAME clears it.
  --help           this text

Prints the slot number (from 0). The service marks the recorder present when it finds it.
)";
}

int RunDeviceTableCommand(const std::vector<std::string>& args, std::ostream& out,
                          std::ostream& err) {
  auto usage = [&](const std::string& why) {
    err << "sn-device-table: " << why << "\n(see sn-device-table --help)\n";
    return 2;
  };
  std::vector<std::string> positional;
  std::optional<std::pair<char, char>> idle;
  // Kept as text until the serial is known, since options may come before it and its family
  // decides the range of lines.
  std::vector<std::pair<std::string, std::string>> names;  // line text, name
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool hasValue = i + 1 < args.size();
    if (IsHelpOption(a)) {
      out << DeviceTableUsage();
      return 0;
    } else if (a == "--idle") {
      // A missing value becomes an empty text, which has no comma and ends in the usage error.
      const std::string v = hasValue ? args[++i] : "";
      const size_t comma = v.find(',');
      std::pair<char, char> pair;
      if (comma == std::string::npos || !ParseHexByte(v.substr(0, comma), &pair.first) ||
          !ParseHexByte(v.substr(comma + 1), &pair.second))
        return usage("--idle takes two hexadecimal bytes: 55,D5");
      idle = pair;
    } else if (a == "--name") {
      const std::string v = hasValue ? args[++i] : "";
      const size_t eq = v.find('=');
      if (eq == std::string::npos) return usage("--name takes LINE=NAME");
      names.emplace_back(v.substr(0, eq), v.substr(eq + 1));
    } else if (a.size() > 1 && a[0] == '-') {
      return usage("unknown option " + a);
    } else {
      positional.push_back(a);
    }
  }
  if (positional.size() != 2) return usage("a ROOT and a SERIAL are needed");
  const std::string& serial = positional[1];
  if (!IsValidSerial(serial)) return usage(serial + " is not a recorder serial");
  const Family family = *FamilyOfSerial(serial);
  const FamilyInfo& info = InfoOf(family);
  if (idle && family != Family::kVA) return usage("--idle is for VA recorders only");
  // A line named twice keeps the last name, with "3" and "03" counting as the same line.
  std::map<int, std::string> lineNames;
  for (const auto& [lineText, name] : names) {
    const std::optional<int> line = ParseLine(lineText, info.lines);
    if (!line)
      return usage("a " + std::string(info.tableName) + " recorder has lines 1 to " +
                   std::to_string(info.lines) + ", not " + lineText);
    // Names are kept in Windows-1251: bytes that are no text would be stored as "?".
    if (!IsValidUtf8(name)) return usage("the name of line " + lineText + " is not UTF-8 text");
    lineNames[*line] = name;
  }

  // Trailing slashes are dropped, so "/srv/sn//" gives "/srv/sn/SNManager"; the size test keeps a
  // ROOT of "/" from being emptied.
  std::string managerDir = positional[0];
  while (managerDir.size() > 1 && managerDir.back() == '/') managerDir.pop_back();
  managerDir += "/SNManager";
  const DeviceTable table(managerDir, family, kTableAttempts);
  // A trial read of the first slot, so that an unreadable table is reported as such and not as one
  // without a free slot.
  if (!table.Read(0, slot::kSerial, slot::kSerialWidth)) {
    err << "sn-device-table: " << table.path() << " cannot be read\n";
    return 1;
  }
  std::optional<int> k = table.FindSlotOf(serial);
  // A recorder that already has a slot skips ClaimSlot, which would reset its names and other
  // settings.
  if (!k) {
    k = table.FindFreeSlot();
    if (!k) {
      err << "sn-device-table: " << table.path() << " has no free slot\n";
      return 1;
    }
    if (!ClaimSlot(table, *k, serial)) {
      err << "sn-device-table: " << table.path() << " cannot be written\n";
      return 1;
    }
  }
  bool ok = true;
  if (idle)
    ok = table.Write(*k, slot::kVaIdleA, std::string(1, idle->first)) &&
         table.Write(*k, slot::kVaIdleB, std::string(1, idle->second));
  // Only the lines given are written and the other names stay. A failure skips the remaining
  // writes, but those already made are kept.
  for (const auto& [line, name] : lineNames)
    ok = ok && table.Write(*k, slot::LineNameOffset(family, line), LineNameBytes(name));
  if (!ok) {
    err << "sn-device-table: " << table.path() << " cannot be written\n";
    return 1;
  }
  out << *k << "\n";
  return 0;
}

}  // namespace sn::tools
