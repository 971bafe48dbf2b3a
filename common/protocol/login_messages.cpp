#include "common/protocol/login_messages.h"

#include "common/protocol/wire_records.h"
#include "common/settings/device_table.h"

namespace sn {

void WriteFields(FieldWriter& w, const LoginRequest& m) {
  w.Text(m.userName, 100);
  w.Text(m.password, 100);
}

void ReadFields(FieldReader& r, LoginRequest& m) {
  m.userName = r.Text(100);
  m.password = r.Text(100);
}

void WriteFields(FieldWriter& w, const LineStatusRecord& line) {
  w.Flag(line.connected);
  w.Text(line.serial, 30);
  w.Text(line.lineName, 30);
  w.Flag(line.recording);
  w.Flag(line.call.has_value());
  if (line.call) {
    w.Text(line.call->number, 40);
    w.Text(line.call->extension, 40);
    w.Number(line.call->direction, 2);
  }
  w.Flag(line.toneDialling);
}

void ReadFields(FieldReader& r, LineStatusRecord& line) {
  line.connected = r.Flag();
  line.serial = r.Text(30);
  line.lineName = r.Text(30);
  line.recording = r.Flag();
  line.call.reset();
  if (r.Flag()) {
    LineCall call;
    call.number = r.Text(40);
    call.extension = r.Text(40);
    call.direction = r.Int(2);
    line.call = std::move(call);
  }
  line.toneDialling = r.Flag();
}

void WriteFields(FieldWriter& w, const VaDeviceEntry& e) {
  w.Text(e.serial, 30);
  w.Number(e.idleA, 3);
  w.Number(e.idleB, 3);
  w.Text(e.signal, 1);
  w.Flag(e.ctiKind);
}

void ReadFields(FieldReader& r, VaDeviceEntry& e) {
  e.serial = r.Text(30);
  e.idleA = r.Int(3);
  e.idleB = r.Int(3);
  e.signal = r.Text(1);
  e.ctiKind = r.Flag();
}

void WriteFields(FieldWriter& w, const VbDeviceEntry& e) {
  w.Text(e.serial, 30);
  w.Flag(e.ctiKind);
}

void ReadFields(FieldReader& r, VbDeviceEntry& e) {
  e.serial = r.Text(30);
  e.ctiKind = r.Flag();
}

void WriteFields(FieldWriter& w, const VcDeviceEntry& e) {
  w.Text(e.serial, 30);
  w.Flag(true);
}

void ReadFields(FieldReader& r, VcDeviceEntry& e) {
  e.serial = r.Text(30);
  r.Text(1);
}

void WriteLoginSettings(FieldWriter& w, const GeneralSettings& s) {
  w.Text(s.recFolder, 500);
  w.Flag(s.useDb);
  w.Text(s.dbFolder, 500);
  w.Text("", 1);
  w.Number(s.minLen, 10);
  w.Number(s.keepDays, 10);
  w.Number(s.sizeLimit, 10);
  w.Number(s.numberMode, 10);
  w.Text(s.tariffFolder, 500);
  w.Number(s.recFilter, 10);
  w.Text(s.excludeList, 500);
  w.Text(s.includeList, 500);
  w.Flag(s.splitTransfers, 10);
  w.Flag(s.logging);
  w.Text(s.hiddenNumbers, 500);
}

void ReadLoginSettings(FieldReader& r, GeneralSettings& s) {
  s.recFolder = r.Text(500);
  s.useDb = r.Flag();
  s.dbFolder = r.Text(500);
  r.Text(1);  // reserved
  s.minLen = r.Int(10);
  s.keepDays = r.Int(10);
  s.sizeLimit = r.Int(10);
  s.numberMode = r.Int(10);
  s.tariffFolder = r.Text(500);
  s.recFilter = r.Int(10);
  s.excludeList = r.Text(500);
  s.includeList = r.Text(500);
  s.splitTransfers = r.Flag(10);
  s.logging = r.Flag();
  s.hiddenNumbers = r.Text(500);
}

namespace {

size_t Slots(Family family) {
  return static_cast<size_t>(InfoOf(family).slots);
}

}  // namespace

void WriteFields(FieldWriter& w, const LoginReply& m) {
  if (!m.accepted) {
    w.Text("0", 1);
    return;
  }
  w.Text("1", 1);
  w.Number(static_cast<int64_t>(m.languages.names.size()), 10);
  for (const auto& name : m.languages.names) w.Text(name, 30);
  w.Number(static_cast<int64_t>(m.languages.texts.size()), 10);
  for (const auto& text : m.languages.texts) w.Text(text, 90);
  WriteCounted(w, 10, m.users);
  WriteCounted(w, 10, m.lines);
  w.Flag(m.autostart);
  w.Flag(m.startWithConsole);
  w.Flag(m.trey);
  WriteLoginSettings(w, m.general);
  WriteFields(w, m.fmt1);
  WriteFields(w, m.fmt2);
  WriteCodecList(w, m.codecs1);
  WriteCodecList(w, m.codecs2);
  WriteCounted(w, 10, m.va);
  WriteCounted(w, 10, m.vb);
  WriteCounted(w, 10, m.vc);
}

void ReadFields(FieldReader& r, LoginReply& m) {
  m = {};
  m.accepted = r.Text(1) == "1";
  if (!m.accepted) return;
  const size_t nLang = r.Count(10, 30);
  for (size_t i = 0; i < nLang; ++i) m.languages.names.push_back(r.Text(30));
  const size_t nTexts = r.Count(10, 90);
  for (size_t i = 0; i < nTexts; ++i) m.languages.texts.push_back(r.Text(90));
  m.users = ReadCounted<UserData>(r, 10, kWireUserDataSize);
  m.lines = ReadCounted<LineStatusRecord>(r, 10, kLineStatusSize, kMaxLines);
  m.autostart = r.Flag();
  m.startWithConsole = r.Flag();
  m.trey = r.Flag();
  ReadLoginSettings(r, m.general);
  ReadFields(r, m.fmt1);
  ReadFields(r, m.fmt2);
  m.codecs1 = ReadCodecList(r);
  m.codecs2 = ReadCodecList(r);
  m.va = ReadCounted<VaDeviceEntry>(r, 10, 38, Slots(Family::kVA));
  m.vb = ReadCounted<VbDeviceEntry>(r, 10, 31, Slots(Family::kVB));
  m.vc = ReadCounted<VcDeviceEntry>(r, 10, 31, Slots(Family::kVC));
}

}  // namespace sn
