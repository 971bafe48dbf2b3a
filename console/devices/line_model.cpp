#include "console/devices/line_model.h"

#include <algorithm>
#include <charconv>

#include "common/text/text_codec.h"
#include "common/text/trimmed.h"

namespace sn::console {
namespace {

// A whole decimal integer, or nullopt.
std::optional<int> IntOf(std::string_view text) {
  text = TrimmedView(text, " \t");
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The first character of a UTF-8 text, lower-cased in its 1251 form (Latin and Cyrillic).
char FirstLower(std::string_view utf8) {
  const std::string cp = Utf8ToCp1251(utf8);
  if (cp.empty()) return 0;
  auto c = static_cast<unsigned char>(cp[0]);
  if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDF)) c += 32;
  if (c == 0xA8) c = 0xB8;  // Ё
  return static_cast<char>(c);
}

bool IsExtensionLine(const Session& s, const std::string& serial) {
  if (FamilyOf(serial) == Family::kVc) return true;
  for (size_t i = 0; i < s.deviceSerials.size(); ++i)
    if (s.deviceSerials[i] == serial) return i < s.deviceCtiKinds.size() && s.deviceCtiKinds[i];
  return false;
}

void EraseFirst(std::vector<int>& list, int value) {
  const auto it = std::find(list.begin(), list.end(), value);
  if (it != list.end()) list.erase(it);
}

int RowCount(const Session& s) {
  return static_cast<int>(s.lineSerials.size());
}

}  // namespace

Family FamilyOf(std::string_view serial) {
  if (serial.size() < 9) return Family::kUnknown;
  switch (serial[8]) {
    case 'A':
      return Family::kVa;
    case 'B':
      return Family::kVb;
    case 'C':
      return Family::kVc;
    default:
      return Family::kUnknown;
  }
}

int RowsOf(Family family) {
  switch (family) {
    case Family::kVa:
      return 30;
    case Family::kVb:
      return 4;
    case Family::kVc:
      return 8;
    default:
      return 0;
  }
}

int PanelPitchOf(Family family) {
  return RowsOf(family) * 20;
}

int PortOfChannel(std::string_view serial, std::string_view channel) {
  const std::optional<int> value = IntOf(channel);
  if (!value) return 0;
  if (FamilyOf(serial) != Family::kVc) return *value;
  return (*value / 10 - 1) * 2 + *value % 10;
}

std::string ListenLineOf(std::string_view serial, int port) {
  if (FamilyOf(serial) == Family::kVc && port >= 1 && port <= 8)
    return std::to_string((port + 1) / 2) + std::to_string(port % 2 == 1 ? 1 : 2);
  return std::to_string(port);
}

int FirstRowOf(const Session& s, std::string_view serial) {
  for (int r = 0; r < RowCount(s); ++r)
    if (s.lineSerials[r] == serial) return r;
  return -1;
}

bool ApplyRecordingStarted(Session& s, const RecordingEventPush& push) {
  const int port = PortOfChannel(push.serial, push.channel);
  for (int r = 0; r < RowCount(s) && r < static_cast<int>(s.lineRows.size()); ++r) {
    if (s.lineSerials[r] != push.serial || s.lineRows[r].port != port) continue;
    s.recordingLines.push_back(r);  // one mark per unmatched "b"
    return true;
  }
  return false;
}

bool ApplyRecordingFinished(Session& s, const RecordingEventPush& push) {
  const int port = PortOfChannel(push.serial, push.channel);
  int last = -1;
  for (int r = 0; r < RowCount(s) && r < static_cast<int>(s.lineRows.size()); ++r) {
    if (s.lineSerials[r] != push.serial || s.lineRows[r].port != port) continue;
    EraseFirst(s.recordingLines, r);
    last = r;
  }
  if (last < 0) return false;
  s.lineRows[last].extension.clear();
  s.lineRows[last].numberText.clear();
  return true;
}

bool ApplyLineCallInfo(Session& s, const LineCallInfoPush& push) {
  for (int r = 0; r < RowCount(s) && r < static_cast<int>(s.lineRows.size()); ++r) {
    const bool extensions = IsExtensionLine(s, s.lineSerials[r]);
    if (s.lineRows[r].name != (extensions ? push.extension : push.line)) continue;
    if (std::find(s.recordingLines.begin(), s.recordingLines.end(), r) == s.recordingLines.end())
      continue;
    s.lineRows[r].extension = push.extension;
    if (push.incoming)
      s.lineRows[r].numberText = s.Text(22) + (push.number.empty() ? " ..." : " " + push.number);
    else
      s.lineRows[r].numberText = s.Text(21) + " " + push.number;
    return true;
  }
  return false;
}

bool ApplyDeviceStatus(Session& s, const std::string& serial, bool connected, int quality,
                       bool synchronised) {
  const int first = FirstRowOf(s, serial);
  if (first >= 0) {
    for (int r = first; r < RowCount(s) && s.lineSerials[r] == serial; ++r) {
      const bool listed =
          std::find(s.connectedLines.begin(), s.connectedLines.end(), r) != s.connectedLines.end();
      if (connected && !listed) s.connectedLines.push_back(r);
      if (!connected && listed) EraseFirst(s.connectedLines, r);
    }
    for (DevicePanelState& panel : s.devicePanels) {
      if (panel.serial != serial) continue;
      panel.connected = connected;
      panel.synchronised = synchronised;
      panel.signalMissing = !synchronised;
      panel.quality = synchronised && connected ? std::clamp(quality, 0, 100) : 0;
      break;
    }
    return false;
  }
  const Family family = FamilyOf(serial);
  const int rows = RowsOf(family);
  if (rows == 0) return false;  // not a recorder serial: nothing to place
  const int oldRows = RowCount(s);
  for (int i = 0; i < rows; ++i) {
    LineRow row;
    row.port = i + 1;
    s.lineRows.push_back(row);
    s.lineSerials.push_back(serial);
    if (connected) s.connectedLines.push_back(oldRows + i);
    s.lineDialModes.push_back(family == Family::kVb ? 1 : 0);
  }
  DevicePanelState panel;
  panel.serial = serial;
  panel.connected = connected;
  // Quality and synchronisation reach a new panel with the next push.
  panel.synchronised = false;
  panel.signalMissing = family == Family::kVa;
  panel.quality = 0;
  s.devicePanels.push_back(panel);
  s.deviceSerials.push_back(serial);
  s.deviceCtiKinds.push_back(false);
  return true;
}

void ApplyDeviceStatusPush(Session& s, const DeviceStatusPush& push) {
  if (!push.vc.empty() || !push.vb.empty() || !push.va.empty()) s.hasLines = true;
  for (const auto* list : {&push.vc, &push.vb})
    for (const DeviceStatusEntry& e : *list)
      ApplyDeviceStatus(s, e.serial, e.present, e.quality, true);
  for (const DeviceStatusEntry& e : push.va)
    ApplyDeviceStatus(s, e.serial, e.present, e.quality, !e.signal.empty() && e.signal[0] == '+');
}

std::optional<int> DialModeOf(std::string_view entry, std::string_view tone,
                              std::string_view pulse) {
  entry = TrimmedView(entry, " \t");
  if (entry.empty() || tone.empty() || pulse.empty()) return std::nullopt;
  const char c = FirstLower(entry);
  if (c == FirstLower(pulse)) return 2;
  if (c == FirstLower(tone)) return 1;
  return std::nullopt;
}

SetDialModeRequest DialModeRequestOf(const Session& s, int row) {
  SetDialModeRequest m;
  m.serial = s.lineSerials.at(row);
  m.port = s.lineRows.at(row).port;
  m.mode = s.lineDialModes.at(row) == 2 ? "P" : "T";
  return m;
}

std::optional<RenameLinesRequest> RenameRequestOf(const Session& s) {
  std::vector<std::string> names;
  for (const LineRow& row : s.lineRows) names.emplace_back(TrimmedView(row.name, " \t"));
  for (size_t i = 0; i < names.size(); ++i)
    for (size_t j = i + 1; j < names.size(); ++j)
      if (!names[i].empty() && names[i] == names[j]) return std::nullopt;
  RenameLinesRequest m;
  std::string previous;
  for (size_t r = 0; r < names.size() && r < s.lineSerials.size(); ++r) {
    const std::string& serial = s.lineSerials[r];
    RenameBlock* block = nullptr;
    switch (FamilyOf(serial)) {
      case Family::kVa:
        block = &m.va;
        break;
      case Family::kVb:
        block = &m.vb;
        break;
      case Family::kVc:
        block = &m.vc;
        break;
      default:
        break;
    }
    if (block == nullptr) continue;
    if (serial != previous) block->serials.push_back(serial);
    previous = serial;
    block->names.push_back(names[r]);
  }
  return m;
}

std::optional<SetIdlePatternRequest> IdlePatternRequestOf(const std::string& serial,
                                                          std::string_view a, std::string_view b) {
  const std::optional<int> va = IntOf(a);
  const std::optional<int> vb = IntOf(b);
  // Bytes of the recorder's idle pattern: a negative value is refused as well.
  if (!va || !vb || *va < 0 || *va > 255 || *vb < 0 || *vb > 255) return std::nullopt;
  SetIdlePatternRequest m;
  m.serial = serial;
  m.idleA = *va;
  m.idleB = *vb;
  return m;
}

ListenRequest ListenRequestOf(const Session& s, int row) {
  ListenRequest m;
  m.serial = s.lineSerials.at(row);
  m.line = ListenLineOf(m.serial, s.lineRows.at(row).port);
  return m;
}

bool HasNamedLine(const Session& s, std::string_view serial) {
  for (size_t r = 0; r < s.lineSerials.size() && r < s.lineRows.size(); ++r)
    if (s.lineSerials[r] == serial && !TrimmedView(s.lineRows[r].name, " \t").empty()) return true;
  return false;
}

bool RemoveRecorder(Session& s, const std::string& serial) {
  bool stopListening = false;
  // Run by run: a login reply may list a recorder's lines apart.
  for (int first = FirstRowOf(s, serial); first >= 0; first = FirstRowOf(s, serial)) {
    int end = first;
    while (end < RowCount(s) && s.lineSerials[end] == serial) ++end;
    const int n = end - first;
    auto renumber = [&](std::vector<int>& list) {
      std::vector<int> kept;
      for (int r : list) {
        if (r >= first && r < end) continue;
        kept.push_back(r >= end ? r - n : r);
      }
      list = std::move(kept);
    };
    renumber(s.connectedLines);
    renumber(s.recordingLines);
    if (s.listenRow >= first && s.listenRow < end) {
      s.listenRow = -1;
      stopListening = true;
    } else if (s.listenRow >= end) {
      s.listenRow -= n;
    }
    s.lineSerials.erase(s.lineSerials.begin() + first, s.lineSerials.begin() + end);
    if (static_cast<int>(s.lineRows.size()) >= end)
      s.lineRows.erase(s.lineRows.begin() + first, s.lineRows.begin() + end);
    if (static_cast<int>(s.lineDialModes.size()) >= end)
      s.lineDialModes.erase(s.lineDialModes.begin() + first, s.lineDialModes.begin() + end);
  }
  std::erase_if(s.devicePanels, [&](const DevicePanelState& p) { return p.serial == serial; });
  for (size_t i = 0; i < s.deviceSerials.size(); ++i) {
    if (s.deviceSerials[i] != serial) continue;
    s.deviceSerials.erase(s.deviceSerials.begin() + static_cast<long>(i));
    if (i < s.deviceCtiKinds.size())
      s.deviceCtiKinds.erase(s.deviceCtiKinds.begin() + static_cast<long>(i));
    break;
  }
  if (s.lineSerials.empty()) s.hasLines = false;
  return stopListening;
}

}  // namespace sn::console
