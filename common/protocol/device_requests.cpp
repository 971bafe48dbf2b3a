#include "common/protocol/device_requests.h"

#include <stdexcept>

#include "common/protocol/decode_result.h"
#include "common/settings/device_table.h"
#include "common/text/trimmed.h"

namespace sn {

void WriteFields(FieldWriter& w, const SetDialModeRequest& m) {
  w.Text(m.serial, 30);
  w.Number(m.port, 2);
  w.Text(m.mode, 1);
}

void ReadFields(FieldReader& r, SetDialModeRequest& m) {
  m.serial = r.Text(30);
  m.port = r.Int(2);
  m.mode = r.Text(1);
}

void WriteFields(FieldWriter& w, const SetIdlePatternRequest& m) {
  w.Text(m.serial, 30);
  w.Text(std::to_string(m.idleA) + " " + std::to_string(m.idleB), 10);
}

void ReadFields(FieldReader& r, SetIdlePatternRequest& m) {
  m.serial = r.Text(30);
  const std::string values = r.Text(10);
  const size_t blank = values.find(' ');
  int32_t a = 0;
  int32_t b = 0;
  if (blank == std::string::npos || !ParseWireInt(Trimmed(values.substr(0, blank), " "), a) ||
      !ParseWireInt(Trimmed(values.substr(blank + 1), " "), b))
    throw ProtocolError(DecodeError::Kind::kMalformed, "idle values \"" + values + "\"");
  m.idleA = a;
  m.idleB = b;
}

namespace {

void WriteBlock(FieldWriter& w, const RenameBlock& block, size_t lines) {
  if (block.names.size() != block.serials.size() * lines)
    throw std::invalid_argument("rename block: names do not match the recorders' lines");
  w.Number(static_cast<int64_t>(block.serials.size()), 10);
  for (const auto& serial : block.serials) w.Text(serial, 30);
  for (const auto& name : block.names) w.Text(name, 30);
}

// A block names at most as many recorders as the family's table has slots: a larger count
// is refused before anything is read for it.
void ReadBlock(FieldReader& r, RenameBlock& block, Family family, size_t lines) {
  const size_t n = r.Count(10, 30 * (1 + lines), static_cast<size_t>(InfoOf(family).slots));
  for (size_t i = 0; i < n; ++i) block.serials.push_back(r.Text(30));
  for (size_t i = 0; i < n * lines; ++i) block.names.push_back(r.Text(30));
}

}  // namespace

void WriteFields(FieldWriter& w, const RenameLinesRequest& m) {
  WriteBlock(w, m.vc, RenameLinesRequest::kVcLines);
  WriteBlock(w, m.va, RenameLinesRequest::kVaLines);
  WriteBlock(w, m.vb, RenameLinesRequest::kVbLines);
}

void ReadFields(FieldReader& r, RenameLinesRequest& m) {
  ReadBlock(r, m.vc, Family::kVC, RenameLinesRequest::kVcLines);
  ReadBlock(r, m.va, Family::kVA, RenameLinesRequest::kVaLines);
  ReadBlock(r, m.vb, Family::kVB, RenameLinesRequest::kVbLines);
}

void WriteFields(FieldWriter& w, const RemoveDeviceRequest& m) {
  w.Text(m.serial, 30);
}

void ReadFields(FieldReader& r, RemoveDeviceRequest& m) {
  m.serial = r.Text(30);
}

}  // namespace sn
