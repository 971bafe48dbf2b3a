#include "common/settings/device_table.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "common/text/text_codec.h"
#include "common/text/trimmed.h"
#include "platform/folder_entries.h"

namespace sn {
namespace {

constexpr std::string_view kMakerWord = "ZOVRAK";
constexpr size_t kFamilyCharIndex = 8;  // the ninth character

bool IsSerialChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

const std::array<FamilyInfo, 3> kFamilies = {{
    {Family::kVA, "VA", 2001, 5, 30},
    {Family::kVB, "VB", 501, 25, 4},
    {Family::kVC, "VC", 501, 25, 8},
}};

std::string_view BeforeFirstZero(std::string_view raw) {
  const auto zero = raw.find('\0');
  return zero == std::string_view::npos ? raw : raw.substr(0, zero);
}

bool PreadAll(int fd, char* out, size_t width, off_t at) {
  size_t done = 0;
  while (done < width) {
    const ssize_t n = ::pread(fd, out + done, width - done, at + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool PwriteAll(int fd, const char* data, size_t width, off_t at) {
  size_t done = 0;
  while (done < width) {
    const ssize_t n = ::pwrite(fd, data + done, width - done, at + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool IsValidSerial(std::string_view serial) {
  if (serial.size() != 15 || serial.substr(0, kMakerWord.size()) != kMakerWord) return false;
  for (char c : serial)
    if (!IsSerialChar(c)) return false;
  const char family = serial[kFamilyCharIndex];
  return family == 'A' || family == 'B' || family == 'C';
}

std::optional<Family> FamilyOfSerial(std::string_view serial) {
  if (!IsValidSerial(serial)) return std::nullopt;
  switch (serial[kFamilyCharIndex]) {
    case 'A':
      return Family::kVA;
    case 'B':
      return Family::kVB;
    default:
      return Family::kVC;
  }
}

const FamilyInfo& InfoOf(Family family) {
  return kFamilies[static_cast<size_t>(family)];
}

size_t slot::LineNameOffset(Family family, int line) {
  return family == Family::kVA ? VaLineName(line) : VbLineName(line);
}

bool IsFreeSlot(std::string_view serialField) {
  if (serialField.size() != slot::kSerialWidth) return false;
  for (char c : serialField)
    if (c != ' ' && c != '\0') return false;
  return true;
}

bool LineHasName(std::string_view raw) {
  return !TrimmedView(BeforeFirstZero(raw), kCodesUpToBlank).empty();
}

std::string LineNameText(std::string_view raw) {
  return Cp1251ToUtf8(TrimmedView(BeforeFirstZero(raw), kCodesUpToBlank));
}

std::string LineNameBytes(std::string_view utf8) {
  std::string bytes = Utf8ToCp1251(utf8);
  bytes.resize(slot::kLineNameWidth, ' ');
  return bytes;
}

DeviceTable::DeviceTable(std::string managerDir, Family family, int attempts, Clock& clock)
    : managerDir_(std::move(managerDir)),
      info_(InfoOf(family)),
      attempts_(attempts < 1 ? 1 : attempts),
      clock_(clock) {}

std::string DeviceTable::path() const {
  return managerDir_ + "/" + info_.tableName;
}

int DeviceTable::OpenWithRetries(int flags) const {
  const std::string file = path();
  for (int attempt = 0; attempt < attempts_; ++attempt) {
    if (attempt > 0) clock_.SleepFor(std::chrono::milliseconds(10));
    // Never O_CREAT or O_TRUNC: the installation supplies the tables at full size. A pipe or
    // a device under the table's name is no table, and is not waited on.
    const int fd = ::open(file.c_str(), flags | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0 && IsRegularFile(fd)) return fd;
    if (fd >= 0) ::close(fd);
  }
  return -1;
}

std::optional<std::string> DeviceTable::Read(int slotIndex, size_t offset, size_t width) const {
  if (slotIndex < 0 || slotIndex >= info_.slots || offset + width > info_.slotLength)
    return std::nullopt;
  const int fd = OpenWithRetries(O_RDONLY);
  if (fd < 0) return std::nullopt;
  std::string bytes(width, '\0');
  const bool ok =
      PreadAll(fd, bytes.data(), width, static_cast<off_t>(slotIndex * info_.slotLength + offset));
  ::close(fd);
  if (!ok) return std::nullopt;
  return bytes;
}

bool DeviceTable::Write(int slotIndex, size_t offset, std::string_view bytes) const {
  if (slotIndex < 0 || slotIndex >= info_.slots || offset + bytes.size() > info_.slotLength)
    return false;
  const int fd = OpenWithRetries(O_RDWR);
  if (fd < 0) return false;
  const off_t at = static_cast<off_t>(slotIndex * info_.slotLength + offset);
  struct stat st {};
  // A short table stays short: a write past its end would grow it with a hole.
  bool ok = ::fstat(fd, &st) == 0 && at + static_cast<off_t>(bytes.size()) <= st.st_size;
  if (ok) ok = PwriteAll(fd, bytes.data(), bytes.size(), at);
  ::close(fd);
  return ok;
}

std::optional<std::string> DeviceTable::ReadWhole() const {
  const int fd = OpenWithRetries(O_RDONLY);
  if (fd < 0) return std::nullopt;
  const size_t size = info_.slotLength * static_cast<size_t>(info_.slots);
  std::string bytes(size, '\0');
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd, bytes.data() + done, size - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  bytes.resize(done);  // a short table has only its whole slots searched
  return bytes;
}

std::optional<int> DeviceTable::FindSlotOf(std::string_view serial) const {
  const std::vector<int> slots = FindSlotsOf(serial);
  if (slots.empty()) return std::nullopt;
  return slots.front();
}

std::vector<int> DeviceTable::FindSlotsOf(std::string_view serial) const {
  if (serial.size() != slot::kSerialWidth) return {};
  const auto whole = ReadWhole();
  if (!whole) return {};
  return SlotsOfSerial(info_, *whole, serial);
}

std::vector<int> SlotsOfSerial(const FamilyInfo& info, std::string_view whole,
                               std::string_view serial) {
  std::vector<int> slots;
  if (serial.size() != slot::kSerialWidth) return slots;
  for (int k = 0; k < info.slots; ++k) {
    const size_t at = static_cast<size_t>(k) * info.slotLength;
    if (at + info.slotLength > whole.size()) break;
    if (whole.substr(at + slot::kSerial, slot::kSerialWidth) == serial) slots.push_back(k);
  }
  return slots;
}

std::optional<int> DeviceTable::FindFreeSlot() const {
  const auto whole = ReadWhole();
  if (!whole) return std::nullopt;
  for (int k = 0; k < info_.slots; ++k) {
    const size_t at = static_cast<size_t>(k) * info_.slotLength;
    if (at + info_.slotLength > whole->size()) break;
    if (IsFreeSlot(std::string_view(*whole).substr(at + slot::kSerial, slot::kSerialWidth)))
      return k;
  }
  return std::nullopt;
}

}  // namespace sn
