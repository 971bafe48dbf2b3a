#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"

namespace sn {

// The recorder families and what the tables, names and readers need to know of them.
enum class Family { kVA, kVB, kVC };

// "ZOVRAK_VA100001": the maker word, "_", the family code (ninth character A, B or C) and six
// digits. Only such serials are recorders; they become file names, so nothing else passes.
bool IsValidSerial(std::string_view serial);
std::optional<Family> FamilyOfSerial(std::string_view serial);  // by the ninth character

struct FamilyInfo {
  Family family;
  const char* tableName;  // "VA", "VB", "VC" in the manager folder
  size_t slotLength;      // 2001, 501, 501
  int slots;              // 5, 25, 25
  int lines;              // 30, 4, 8
};
const FamilyInfo& InfoOf(Family family);

// Field offsets inside a slot.
namespace slot {
constexpr size_t kConnected = 3;  // "+" / "-"
constexpr size_t kSerial = 5;     // 15 bytes; blanks or zero bytes: free slot
constexpr size_t kSerialWidth = 15;
constexpr size_t kLineNameWidth = 16;
constexpr size_t kLineEntry = 19;
// VA
constexpr size_t kVaIdleA = 21;
constexpr size_t kVaIdleB = 23;
constexpr size_t kVaSignal = 25;
constexpr size_t kVaQuality = 44;
constexpr size_t kVaLearnRequest = 63;
constexpr size_t kVaCtiKind = 82;
constexpr size_t VaLineName(int line) {
  return 27 + kLineEntry * (line - 1);
}  // 1..30
// VB
constexpr size_t VbDialMode(int line) {
  return 21 + kLineEntry * (line - 1);
}  // 1..4
constexpr size_t VbLineName(int line) {
  return 23 + kLineEntry * (line - 1);
}
constexpr size_t kVbQuality = 97;
constexpr size_t kVbCtiKind = 98;
// VC (line n = (row-1)*2 + channel)
constexpr size_t VcLineName(int line) {
  return 23 + kLineEntry * (line - 1);
}  // 1..8
constexpr size_t kVcQuality = 97;
constexpr size_t kVcSpare = 98;
// Offset of line n's name in the family's slot.
size_t LineNameOffset(Family family, int line);
}  // namespace slot

// A serial field of 15 blanks or 15 zero bytes (or a mix of the two) marks a free slot.
bool IsFreeSlot(std::string_view serialField);

// Line names are 16 bytes of 1251 text. A line is recorded when the bytes before the first
// zero byte, trimmed of control codes and blanks (codes up to 32), are not empty.
bool LineHasName(std::string_view raw);
// The name as UTF-8: the bytes before the first zero byte, trimmed of codes up to 32.
std::string LineNameText(std::string_view raw);
// UTF-8 name -> the 16 field bytes: 1251, cut to 16, padded with blanks.
std::string LineNameBytes(std::string_view utf8);

// The slots of `whole` (a table's bytes as ReadWhole gives them; only its whole slots count)
// whose serial field equals `serial` byte for byte, in table order.
std::vector<int> SlotsOfSerial(const FamilyInfo& info, std::string_view whole,
                               std::string_view serial);

// Raw single-field access to one device table file. Each call opens the file for update
// (never creating, truncating or extending it), reads or writes only its field, and closes it.
// A failing open is retried `attempts` times 10 ms apart; what is no regular file does not open.
class DeviceTable {
 public:
  DeviceTable(std::string managerDir, Family family, int attempts = 1,
              Clock& clock = SystemClock());

  // The field's bytes, or nullopt when the table cannot be opened or is too short.
  std::optional<std::string> Read(int slotIndex, size_t offset, size_t width) const;
  // False when the table cannot be opened or the field lies beyond its end.
  bool Write(int slotIndex, size_t offset, std::string_view bytes) const;

  // The slot whose serial field equals `serial` byte for byte; nullopt when there is none or
  // the table cannot be read.
  std::optional<int> FindSlotOf(std::string_view serial) const;
  // Every such slot, in table order (a recorder can stand in two slots).
  std::vector<int> FindSlotsOf(std::string_view serial) const;
  // The first free slot (see IsFreeSlot).
  std::optional<int> FindFreeSlot() const;
  // The whole table in one read-only open (shorter when the file is); nullopt when
  // it cannot be opened. Read-only, so that a folder watcher sees no write of its own.
  std::optional<std::string> ReadWhole() const;

  const FamilyInfo& info() const { return info_; }
  std::string path() const;

 private:
  int OpenWithRetries(int flags) const;

  std::string managerDir_;
  const FamilyInfo& info_;
  int attempts_;
  Clock& clock_;
};

}  // namespace sn
