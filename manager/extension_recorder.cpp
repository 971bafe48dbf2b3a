#include "manager/extension_recorder.h"

#include "common/settings/device_table.h"

namespace sn::manager {

bool IsExtensionRecorder(const std::string& managerDir, const std::string& serial, Clock& clock) {
  const bool va = serial.size() >= 9 && serial[8] == 'A';
  const DeviceTable table(managerDir, va ? Family::kVA : Family::kVB, kDeviceTableAttempts, clock);
  const auto slotIndex = table.FindSlotOf(serial);
  if (!slotIndex) return false;
  const auto kind = table.Read(*slotIndex, va ? slot::kVaCtiKind : slot::kVbCtiKind, 1);
  return kind && *kind == "+";
}

}  // namespace sn::manager
