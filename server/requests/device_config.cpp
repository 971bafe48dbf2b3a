#include "server/requests/device_config.h"

#include "common/protocol/message_codec.h"
#include "common/settings/device_table.h"
#include "common/text/text_codec.h"
#include "server/requests/request_failure.h"

namespace sn::server {
namespace {

void WriteNames(const DeviceTable& table, int slotIndex, const std::vector<std::string>& names,
                size_t first, int lines) {
  for (int line = 1; line <= lines; ++line)
    table.Write(slotIndex, slot::LineNameOffset(table.info().family, line),
                StoredLineName(names[first + static_cast<size_t>(line - 1)]));
}

void RenameFamily(const std::string& managerDir, Family family, const RenameBlock& block) {
  if (block.serials.empty()) return;
  const DeviceTable table(managerDir, family);
  const int lines = table.info().lines;
  for (size_t n = 0; n < block.serials.size(); ++n) {
    const std::optional<int> slotIndex = table.FindSlotOf(Utf8ToCp1251(block.serials[n]));
    if (slotIndex)
      WriteNames(table, *slotIndex, block.names, n * static_cast<size_t>(lines), lines);
  }
}

template <class M>
void AddReader(Dispatcher& dispatcher, const std::string& managerDir, const char* what,
               bool (*act)(const std::string&, const M&, std::string&)) {
  dispatcher.Add(M::kLetter, [&managerDir, what, act](RequestContext& request) -> RequestAction {
    Decoded<M> message = Receive<M>(request.connection);
    ThrowUnlessRead(message);
    return [&managerDir, what, act, m = std::move(message.value())](RequestContext&) {
      std::string why;
      if (!act(managerDir, m, why)) throw RequestFailure(std::string(what) + ": " + why);
    };
  });
}

}  // namespace

std::string StoredLineName(const std::string& name) {
  std::string text = name;
  for (char& c : text)
    if (static_cast<unsigned char>(c) < ' ' || c == '\x7f') c = ' ';
  return LineNameBytes(text);
}

bool SetDialMode(const std::string& managerDir, const SetDialModeRequest& m, std::string& why) {
  if (m.port < 1 || m.port > 4) {
    why = "порт " + std::to_string(m.port) + " вне 1..4";
    return false;
  }
  const DeviceTable table(managerDir, Family::kVB);
  const std::optional<int> slotIndex = table.FindSlotOf(Utf8ToCp1251(m.serial));
  if (slotIndex) table.Write(*slotIndex, slot::VbDialMode(m.port), m.mode == "T" ? "-" : "+");
  return true;
}

bool SetIdlePattern(const std::string& managerDir, const SetIdlePatternRequest& m,
                    std::string& why) {
  if (m.idleA < 0 || m.idleA > 255 || m.idleB < 0 || m.idleB > 255) {
    why = "значения " + std::to_string(m.idleA) + " " + std::to_string(m.idleB) + " вне 0..255";
    return false;
  }
  const DeviceTable table(managerDir, Family::kVA);
  for (int s : table.FindSlotsOf(m.serial)) {
    table.Write(s, slot::kVaIdleA, std::string(1, static_cast<char>(m.idleA)));
    table.Write(s, slot::kVaIdleB, std::string(1, static_cast<char>(m.idleB)));
  }
  return true;
}

bool RenameLines(const std::string& managerDir, const RenameLinesRequest& m, std::string& why) {
  const struct {
    Family family;
    const RenameBlock& block;
  } blocks[] = {{Family::kVC, m.vc}, {Family::kVA, m.va}, {Family::kVB, m.vb}};
  for (const auto& b : blocks)
    if (b.block.serials.size() > static_cast<size_t>(InfoOf(b.family).slots)) {
      why = std::to_string(b.block.serials.size()) + " устройств " + InfoOf(b.family).tableName +
            ", в таблице " + std::to_string(InfoOf(b.family).slots);
      return false;
    }
  for (const auto& b : blocks) RenameFamily(managerDir, b.family, b.block);
  return true;
}

bool RemoveDevice(const std::string& managerDir, const RemoveDeviceRequest& m, std::string& why) {
  const std::optional<Family> family = FamilyOfSerial(m.serial);
  if (!family) {
    why = "серийный номер \"" + m.serial + "\"";
    return false;
  }
  const DeviceTable table(managerDir, *family);
  const std::vector<int> slots = table.FindSlotsOf(m.serial);
  if (slots.empty()) return true;
  table.Write(slots.front(), slot::kSerial, std::string(slot::kSerialWidth, ' '));
  for (int line = 1; line <= table.info().lines; ++line)
    table.Write(slots.front(), slot::LineNameOffset(*family, line),
                std::string(slot::kLineNameWidth, ' '));
  return true;
}

void AddDeviceConfiguration(Dispatcher& dispatcher, const std::string& managerDir) {
  AddReader<SetDialModeRequest>(dispatcher, managerDir, "Режим набора", SetDialMode);
  AddReader<SetIdlePatternRequest>(dispatcher, managerDir, "Уровни тишины", SetIdlePattern);
  AddReader<RenameLinesRequest>(dispatcher, managerDir, "Имена линий", RenameLines);
  AddReader<RemoveDeviceRequest>(dispatcher, managerDir, "Удаление устройства", RemoveDevice);
}

}  // namespace sn::server
