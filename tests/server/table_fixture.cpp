#include "table_fixture.h"

#include <stdexcept>

#include "support/temp_dir.h"

namespace sn::test {

TableFixture::TableFixture(std::string managerDir) : managerDir_(std::move(managerDir)) {
  for (Family f : {Family::kVA, Family::kVB, Family::kVC}) {
    const FamilyInfo& info = InfoOf(f);
    WriteWholeFile(managerDir_ + "/" + info.tableName,
                   std::string(info.slotLength * static_cast<size_t>(info.slots), '\0'));
  }
}

void TableFixture::Set(Family family, int slot, size_t offset, std::string_view bytes) const {
  if (!DeviceTable(managerDir_, family).Write(slot, offset, bytes))
    throw std::runtime_error("fixture table not written");
}

void TableFixture::PutRecorder(Family family, int slot, const std::string& serial,
                               bool connected) const {
  Set(family, slot, slot::kSerial, serial);
  Set(family, slot, slot::kConnected, connected ? "+" : "-");
}

void TableFixture::Name(Family family, int slot, int line, const std::string& utf8) const {
  Set(family, slot, slot::LineNameOffset(family, line), LineNameBytes(utf8));
}

std::string TableFixture::Bytes(Family family) const {
  return ReadWholeFile(managerDir_ + "/" + InfoOf(family).tableName);
}

}  // namespace sn::test
