#include "device_tables_fixture.h"

namespace sn::test {

std::string DeviceTablesFixture::EmptySlot(const std::string& name) {
  std::string slot(SlotLength(name), kFiller);
  slot.replace(5, 15, std::string(15, '\0'));
  return slot;
}

std::string DeviceTablesFixture::EmptyTable(const std::string& name) {
  std::string table;
  const int slots = name == "VA" ? 5 : 25;
  for (int k = 0; k < slots; ++k) table += EmptySlot(name);
  return table;
}

DeviceTablesFixture::DeviceTablesFixture() {
  for (const char* name : {"VA", "VB", "VC"}) SetTable(name, EmptyTable(name));
}

std::string DeviceTablesFixture::Slot(const std::string& name, int k) const {
  return Table(name).substr(k * SlotLength(name), SlotLength(name));
}

void DeviceTablesFixture::SetSlot(const std::string& name, int k, const std::string& bytes) const {
  Poke(name, k, 0, bytes);
}

void DeviceTablesFixture::Poke(const std::string& name, int k, size_t offset,
                               const std::string& bytes) const {
  std::string table = Table(name);
  table.replace(k * SlotLength(name) + offset, bytes.size(), bytes);
  SetTable(name, table);
}

}  // namespace sn::test
