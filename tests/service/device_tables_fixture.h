#pragma once
#include <string>

#include "support/temp_dir.h"

namespace sn::test {

// A manager folder with the three device tables at full size. Every byte holds a filler, so
// that a write outside its field shows, except the serial fields, which are free (zero bytes).
class DeviceTablesFixture {
 public:
  static constexpr char kFiller = 0x5A;
  static constexpr size_t kVaSlot = 2001, kVbSlot = 501;

  DeviceTablesFixture();
  const std::string& dir() const { return dir_.path(); }
  std::string Table(const std::string& name) const { return ReadWholeFile(dir_ / name); }
  void SetTable(const std::string& name, const std::string& bytes) const {
    WriteWholeFile(dir_ / name, bytes);
  }
  std::string Slot(const std::string& name, int k) const;
  void SetSlot(const std::string& name, int k, const std::string& bytes) const;
  // Bytes at an offset of slot k.
  void Poke(const std::string& name, int k, size_t offset, const std::string& bytes) const;
  std::string Log() const { return ReadWholeFile(dir_ / "SNService.log"); }

  static size_t SlotLength(const std::string& name) { return name == "VA" ? kVaSlot : kVbSlot; }
  static std::string EmptySlot(const std::string& name);
  static std::string EmptyTable(const std::string& name);

 private:
  TempDir dir_;
};

}  // namespace sn::test
