#include "server/watchers/device_status.h"

#include <cstring>

#include "common/settings/device_table.h"
#include "common/text/text_codec.h"

namespace sn::server {
namespace {

size_t QualityOffset(Family family) {
  switch (family) {
    case Family::kVA:
      return slot::kVaQuality;
    case Family::kVB:
      return slot::kVbQuality;
    case Family::kVC:
      return slot::kVcQuality;
  }
  return slot::kVbQuality;
}

std::string BeforeZero(std::string_view bytes) {
  return std::string(bytes.substr(0, ::strnlen(bytes.data(), bytes.size())));
}

std::vector<DeviceStatusEntry> EntriesOf(const std::string& managerDir, Family family) {
  std::vector<DeviceStatusEntry> entries;
  const DeviceTable table(managerDir, family);
  const std::optional<std::string> whole = table.ReadWhole();
  if (!whole) return entries;
  const FamilyInfo& info = table.info();
  for (int k = 0; k < info.slots; ++k) {
    const size_t at = static_cast<size_t>(k) * info.slotLength;
    if (at + info.slotLength > whole->size()) break;  // a short table: its whole slots only
    const std::string_view slotBytes = std::string_view(*whole).substr(at, info.slotLength);
    const std::string serial = BeforeZero(slotBytes.substr(slot::kSerial, slot::kSerialWidth));
    if (serial.find_first_not_of(' ') == std::string::npos) continue;  // a free slot
    DeviceStatusEntry e;
    e.serial = Cp1251ToUtf8(serial);
    e.present = slotBytes[slot::kConnected] == '+';
    e.quality = static_cast<unsigned char>(slotBytes[QualityOffset(family)]);
    if (family == Family::kVA)
      e.signal = Cp1251ToUtf8(BeforeZero(slotBytes.substr(slot::kVaSignal, 1)));
    entries.push_back(std::move(e));
  }
  return entries;
}

}  // namespace

DeviceStatusPush ReadDeviceStatus(const std::string& managerDir) {
  DeviceStatusPush push;
  push.va = EntriesOf(managerDir, Family::kVA);
  push.vb = EntriesOf(managerDir, Family::kVB);
  push.vc = EntriesOf(managerDir, Family::kVC);
  return push;
}

bool IsEmpty(const DeviceStatusPush& push) {
  return push.va.empty() && push.vb.empty() && push.vc.empty();
}

}  // namespace sn::server
