#include "console/settings/general_parameters.h"

#include <cstdio>

#include "common/settings/device_table.h"

namespace sn::console {
namespace {

constexpr const char* kVbOwnFormat = "Исходный PCM (8000 Гц; 8 бит; Моно)";
constexpr const char* kVaOwnFormat = "Исходный G.711 A-low (8 кГц; 8 бит; Стерео)";
constexpr int kMinuteSizeText = 42;

CodecList ListOf(bool forVb) {
  return forVb ? CodecList::kList1 : CodecList::kList2;
}

bool ValidItem(const std::vector<CodecListEntry>& codecs, int item) {
  return item >= 1 && item <= static_cast<int>(codecs.size());
}

std::string CutTrailingSeparator(std::string folder) {
  // The Windows form's separator or ours: either way the folder is meant.
  if (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  return folder;
}

}  // namespace

std::vector<std::string> FormatListItems(const std::vector<CodecListEntry>& codecs, bool forVb) {
  std::vector<std::string> items{forVb ? kVbOwnFormat : kVaOwnFormat};
  for (const CodecListEntry& c : codecs) items.push_back(c.name);
  return items;
}

AudioFormatRecord FormatOfItem(const std::vector<CodecListEntry>& codecs, int item, bool forVb) {
  if (ValidItem(codecs, item)) return codecs[static_cast<size_t>(item - 1)].format;
  return NativeFormat(ListOf(forVb)).record;
}

int ItemOfFormat(const std::vector<CodecListEntry>& codecs, const AudioFormatRecord& format) {
  int item = 0;
  for (size_t i = 0; i < codecs.size(); ++i) {
    const AudioFormatRecord& c = codecs[i].format;
    if (c.formatTag == format.formatTag && c.avgBytesPerSec == format.avgBytesPerSec &&
        c.channels == format.channels)
      item = static_cast<int>(i) + 1;  // the last match wins
  }
  return item;
}

std::string MinuteSizeKilobytes(const std::vector<CodecListEntry>& codecs, int item, bool forVb) {
  const double kilobytes = FormatOfItem(codecs, item, forVb).avgBytesPerSec * 60.0 / 1024.0;
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", kilobytes);
  std::string s = text;
  for (char& ch : s)  // our own separator, never the locale's
    if (ch == '.') ch = ',';
  return s;
}

std::string MinuteSizeLabel(const Session& session, int item, bool forVb) {
  const auto& codecs = forVb ? session.vbCodecs : session.vaCodecs;
  return session.Text(kMinuteSizeText) + " " + MinuteSizeKilobytes(codecs, item, forVb) + " kb";
}

std::vector<std::string> CtiKindItems(const std::string& serial) {
  if (FamilyOfSerial(serial) == Family::kVC) return {"EXT"};
  return {"CO", "EXT"};
}

int CtiKindItemOf(const Session& s, int deviceItem) {
  if (deviceItem < 0 || deviceItem >= static_cast<int>(s.deviceSerials.size())) return 0;
  if (FamilyOfSerial(s.deviceSerials[static_cast<size_t>(deviceItem)]) == Family::kVC) return 0;
  if (deviceItem >= static_cast<int>(s.deviceCtiKinds.size())) return 0;
  return s.deviceCtiKinds[static_cast<size_t>(deviceItem)] ? 1 : 0;
}

GeneralPageEnables EnablesOf(int numberMode, int recFilter, bool useDb) {
  const bool source = numberMode == 1 || numberMode == 3;
  GeneralPageEnables e;
  e.numberSourceControls = source;
  e.splitTransfers = numberMode == 3;
  e.excludeList = source && recFilter == 0;
  e.includeList = source && recFilter == 1;
  e.dbFolder = useDb;
  return e;
}

GeneralPageValues PageValuesOf(const Session& s) {
  GeneralPageValues p;
  p.autostart = s.autostart;
  p.startWithConsole = s.startWithConsole;
  p.trayOn = s.trayOn;
  p.general = GeneralSettingsOf(s);
  p.vbFormatItem = ItemOfFormat(s.vbCodecs, s.vbFormat);
  p.vaFormatItem = ItemOfFormat(s.vaCodecs, s.vaFormat);
  p.deviceItem = s.deviceSerials.empty() ? -1 : 0;
  p.syncSerial = s.deviceSerials.empty() ? std::string() : s.deviceSerials.front();
  p.ctiKindItem = CtiKindItemOf(s, p.deviceItem);
  return p;
}

SaveSettingsRequest SaveRequestOf(const Session& s, const GeneralPageValues& p) {
  SaveSettingsRequest r;
  r.startWithConsole = p.startWithConsole;
  r.trey = p.trayOn;
  r.general = p.general;
  if (p.general.numberMode == 1)
    r.general.tariffFolder = CutTrailingSeparator(p.general.tariffFolder);
  if (r.general.excludeList.empty()) r.general.excludeList = ";";
  if (r.general.includeList.empty()) r.general.includeList = ";";
  r.fmt1 = FormatOfItem(s.vbCodecs, p.vbFormatItem, true);
  r.fmt2 = FormatOfItem(s.vaCodecs, p.vaFormatItem, false);
  r.autostart = p.autostart ? "1" : "0";
  r.syncSerial = p.syncSerial;
  r.ctiKind = p.ctiKindItem == 1;
  return r;
}

void ApplySave(Session& s, const GeneralPageValues& p, const SaveSettingsRequest& sent) {
  if (p.deviceItem >= 0 && p.deviceItem < static_cast<int>(s.deviceCtiKinds.size()))
    s.deviceCtiKinds[static_cast<size_t>(p.deviceItem)] = p.ctiKindItem == 1;
  s.vbFormat = sent.fmt1;
  s.vaFormat = sent.fmt2;
  TakeGeneralSettings(s, p.general);
  s.autostart = p.autostart;
  s.startWithConsole = p.startWithConsole;
  s.trayOn = p.trayOn;
}

}  // namespace sn::console
