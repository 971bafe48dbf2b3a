#pragma once
#include <string>
#include <string_view>

#include "common/settings/device_table.h"

namespace sn::test {

// The device tables "VA", "VB" and "VC" of a manager folder at full size, every byte zero,
// and single fields set in them.
class TableFixture {
 public:
  explicit TableFixture(std::string managerDir);

  // Writes the serial into the slot, marks it connected ("+") or not ("-").
  void PutRecorder(Family family, int slot, const std::string& serial, bool connected) const;
  // Bytes at an offset of a slot.
  void Set(Family family, int slot, size_t offset, std::string_view bytes) const;
  // Line n's 16-byte name (1251, blank-padded).
  void Name(Family family, int slot, int line, const std::string& utf8) const;
  // The whole table.
  std::string Bytes(Family family) const;

 private:
  std::string managerDir_;
};

}  // namespace sn::test
