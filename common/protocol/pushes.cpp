#include "common/protocol/pushes.h"

#include "common/settings/device_table.h"

namespace sn {

void WriteFields(FieldWriter& w, const PushAck&) {
  w.Text("1", 1);
}
void ReadFields(FieldReader& r, PushAck&) {
  r.Text(1);
}

namespace {

void WriteEntries(FieldWriter& w, const std::vector<DeviceStatusEntry>& entries, bool withSignal) {
  w.Number(static_cast<int64_t>(entries.size()), 10);
  for (const auto& e : entries) {
    w.Text(e.serial, 16);
    w.Flag(e.present);
    w.Number(e.quality, 3);
    if (withSignal) w.Text(e.signal, 1);
  }
}

std::vector<DeviceStatusEntry> ReadEntries(FieldReader& r, Family family) {
  const bool withSignal = family == Family::kVA;
  const size_t n = r.Count(10, withSignal ? 21 : 20, static_cast<size_t>(InfoOf(family).slots));
  std::vector<DeviceStatusEntry> entries;
  for (size_t i = 0; i < n; ++i) {
    DeviceStatusEntry& e = entries.emplace_back();
    e.serial = r.Text(16);
    e.present = r.Flag();
    e.quality = r.Int(3);
    if (withSignal) e.signal = r.Text(1);
  }
  return entries;
}

}  // namespace

void WriteFields(FieldWriter& w, const DeviceStatusPush& m) {
  WriteEntries(w, m.vc, false);
  WriteEntries(w, m.vb, false);
  WriteEntries(w, m.va, true);
}

void ReadFields(FieldReader& r, DeviceStatusPush& m) {
  m.vc = ReadEntries(r, Family::kVC);
  m.vb = ReadEntries(r, Family::kVB);
  m.va = ReadEntries(r, Family::kVA);
}

void WriteFields(FieldWriter& w, const LineCallInfoPush& m) {
  w.Text(m.line, 30);
  w.Text(m.number, 40);
  w.Text(m.extension, 40);
  w.Flag(m.incoming, 2);
}

void ReadFields(FieldReader& r, LineCallInfoPush& m) {
  m.line = r.Text(30);
  m.number = r.Text(40);
  m.extension = r.Text(40);
  m.incoming = r.Flag(2);
}

void WriteFields(FieldWriter& w, const RecordingEventPush& m) {
  w.Text(m.serial, 30);
  w.Text(m.channel, 2);
}

void ReadFields(FieldReader& r, RecordingEventPush& m) {
  m.serial = r.Text(30);
  m.channel = r.Text(2);
}

void WriteFields(FieldWriter& w, const NewCallRecordPush& m) {
  w.Text(m.serial, 30);
  w.Text(m.channel, 2);
  w.Text(m.lineName, 30);
  w.Text(m.dateTime, 30);
  w.Text(m.duration, 10);
  w.Text(m.number, 35);
  w.Text(m.extensions, 100);
  w.Text(m.callerId, 30);
  w.Number(m.partIndex, 3);
}

void ReadFields(FieldReader& r, NewCallRecordPush& m) {
  m.serial = r.Text(30);
  m.channel = r.Text(2);
  m.lineName = r.Text(30);
  m.dateTime = r.Text(30);
  m.duration = r.Text(10);
  m.number = r.Text(35);
  m.extensions = r.Text(100);
  m.callerId = r.Text(30);
  m.partIndex = r.Int(3);
}

}  // namespace sn
