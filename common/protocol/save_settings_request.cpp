#include "common/protocol/save_settings_request.h"

#include "common/protocol/wire_records.h"

namespace sn {

namespace {

bool LowByteSet(int32_t value) {
  return (static_cast<uint32_t>(value) & 0xFFu) != 0;
}

}  // namespace

void WriteSaveSettings(FieldWriter& w, const GeneralSettings& s) {
  w.Text(s.recFolder, 500);
  w.Flag(s.useDb);
  w.Text(s.dbFolder, 500);
  w.Number(s.minLen, 10);
  w.Number(s.keepDays, 10);
  w.Number(s.sizeLimit, 10);
  w.Number(s.numberMode, 1);
  w.Flag(s.splitTransfers);
  w.Flag(s.logging);
  w.Text(s.hiddenNumbers, 500);
  w.Text(s.tariffFolder, 500);
  w.Number(s.recFilter, 1);
  w.Text(s.excludeList, 500);
  w.Text(s.includeList, 500);
}

void ReadSaveSettings(FieldReader& r, GeneralSettings& s) {
  s.recFolder = r.Text(500);
  s.useDb = LowByteSet(r.Int(1));
  s.dbFolder = r.Text(500);
  s.minLen = r.Int(10);
  s.keepDays = r.Int(10);
  s.sizeLimit = r.Int(10);
  s.numberMode = r.Int(1);
  s.splitTransfers = LowByteSet(r.Int(1));
  s.logging = LowByteSet(r.Int(1));
  s.hiddenNumbers = r.Text(500);
  s.tariffFolder = r.Text(500);
  s.recFilter = r.Int(1);
  s.excludeList = r.Text(500);
  s.includeList = r.Text(500);
}

void WriteFields(FieldWriter& w, const SaveSettingsRequest& m) {
  w.Flag(m.startWithConsole);
  w.Flag(m.trey);
  WriteSaveSettings(w, m.general);
  WriteFields(w, m.fmt1);
  WriteFields(w, m.fmt2);
  w.Text(m.autostart, 1);
  w.Text(m.syncSerial, 30);
  w.Flag(m.ctiKind);
}

void ReadFields(FieldReader& r, SaveSettingsRequest& m) {
  m.startWithConsole = r.Flag();
  m.trey = r.Flag();
  ReadSaveSettings(r, m.general);
  ReadFields(r, m.fmt1);
  ReadFields(r, m.fmt2);
  m.autostart = r.Text(1);
  m.syncSerial = r.Text(30);
  m.ctiKind = r.Flag();
}

}  // namespace sn
