/*
 * Decodes the device tables of the three families into recorders and their lines for the login
 * reply. Reading needs files only, so it can run without the caller's lock; the recording marks
 * are added afterwards through a callback. Lines and channels grow together, and the same index in
 * both means the same line, so MarkRecordings must run before the lines are moved out.
 */
#include "server/requests/recorder_snapshot.h"

#include "common/settings/device_table.h"
#include "common/text/text_codec.h"

namespace sn::server {
namespace {

std::string BeforeZero(std::string_view bytes) {
  // Without a zero byte find gives npos and substr takes the whole field, so a text of full width
  // is kept.
  return std::string(bytes.substr(0, bytes.find('\0')));
}

std::string SerialText(std::string_view field) {
  std::string serial = Cp1251ToUtf8(BeforeZero(field));
  const size_t first = serial.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  // For two spaces, "AB" and one space, first is 2 and the last non-space is 3, so 2 characters
  // are taken.
  return serial.substr(first, serial.find_last_not_of(' ') - first + 1);
}

// The decimal value of a stored byte, 0 to 255.
int ByteValue(char c) {
  // A plain char may be signed; without the cast the byte 0xFF could read as -1 instead of 255.
  return static_cast<unsigned char>(c);
}

// Channel numbering of a recording in progress: VC counts row (1..4) and channel (1..2).
int ChannelOf(Family family, int j) {
  if (family != Family::kVC) return j + 1;
  // Index 0 gives 11, 1 gives 12, 2 gives 21 and 7 gives 42.
  return (j / 2 + 1) * 10 + j % 2 + 1;
}

void ReadFamily(const std::string& managerDir, Family family, RecorderSnapshot& out) {
  const DeviceTable table(managerDir, family);
  const FamilyInfo& info = table.info();
  for (int s = 0; s < info.slots; ++s) {
    const std::optional<std::string> slotBytes = table.Read(s, 0, info.slotLength);
    if (!slotBytes) return;  // no table, or it ends here
    const std::string_view bytes = *slotBytes;
    const std::string serial = SerialText(bytes.substr(slot::kSerial, slot::kSerialWidth));
    // A slot without a serial is skipped and the later ones are still read; only a slot that
    // cannot be read ends the table.
    if (serial.empty()) continue;
    switch (family) {
      case Family::kVA: {
        VaDeviceEntry e;
        e.serial = serial;
        e.idleA = ByteValue(bytes[slot::kVaIdleA]);
        e.idleB = ByteValue(bytes[slot::kVaIdleB]);
        // 256 lies outside the range of a byte, so it cannot be confused with a learned value.
        if (e.idleA == 0 && e.idleB == 0) e.idleA = e.idleB = 256;  // nothing learned
        e.signal = Cp1251ToUtf8(std::string(1, bytes[slot::kVaSignal]));
        e.ctiKind = bytes[slot::kVaCtiKind] != '-';
        out.va.push_back(std::move(e));
        break;
      }
      case Family::kVB:
        out.vb.push_back({serial, bytes[slot::kVbCtiKind] != '-'});
        break;
      case Family::kVC:
        out.vc.push_back({serial});
        break;
    }
    for (int j = 0; j < info.lines; ++j) {
      LineStatusRecord line;
      line.connected = bytes[slot::kConnected] == '+';
      line.serial = serial;
      // The slot helpers count lines from 1, the loop from 0.
      line.lineName = Cp1251ToUtf8(
          BeforeZero(bytes.substr(slot::LineNameOffset(family, j + 1), slot::kLineNameWidth)));
      // VB lines carry their dial byte: "+" pulse dialling; VA and VC lines are tone lines.
      line.toneDialling = family != Family::kVB || bytes[slot::VbDialMode(j + 1)] != '+';
      out.lines.push_back(std::move(line));
      // Added for each line without exception, or the indexes of the two lists would drift apart.
      out.channels.push_back({serial, ChannelOf(family, j)});
    }
  }
}

}  // namespace

RecorderSnapshot ReadRecorderSnapshot(const std::string& managerDir) {
  RecorderSnapshot out;
  // The families share one line list, so this order is also the order of the lines in the reply.
  for (Family family : {Family::kVA, Family::kVB, Family::kVC}) ReadFamily(managerDir, family, out);
  return out;
}

void MarkRecordings(RecorderSnapshot& snapshot,
                    const std::function<bool(const std::string& serial, int channel)>& inProgress) {
  // The callback runs once per line, under whatever lock the caller holds.
  for (size_t i = 0; i < snapshot.lines.size(); ++i)
    snapshot.lines[i].recording =
        inProgress(snapshot.channels[i].serial, snapshot.channels[i].channel);
}

}  // namespace sn::server
