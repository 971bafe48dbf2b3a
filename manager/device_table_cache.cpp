#include "manager/device_table_cache.h"

#include <sys/stat.h>
#include <time.h>

namespace sn::manager {
namespace {

int64_t Nanoseconds(const timespec& t) {
  return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// The file system stamps its times from the real-time clock, whatever clock the caller uses.
int64_t RealTimeNow() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return Nanoseconds(now);
}

}  // namespace

DeviceTableCache::DeviceTableCache(std::string managerDir, std::chrono::nanoseconds settle)
    : managerDir_(std::move(managerDir)), settle_(settle) {}

std::optional<std::string> DeviceTableCache::Whole(Family family) {
  const DeviceTable table(managerDir_, family);
  std::lock_guard lock(mu_);
  Entry& entry = entries_[static_cast<size_t>(family)];
  struct stat st {};
  if (::stat(table.path().c_str(), &st) != 0) {
    entry = Entry{};
    return table.ReadWhole();  // says as the table itself would whether it can be read
  }
  // Taken before the read: a change during it leaves a copy whose identity no longer matches.
  const Identity id{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
                    static_cast<int64_t>(st.st_size), Nanoseconds(st.st_mtim),
                    Nanoseconds(st.st_ctim)};
  if (entry.settled && entry.id == id) return entry.bytes;
  auto bytes = table.ReadWhole();
  if (!bytes) {
    entry = Entry{};
    return std::nullopt;
  }
  entry.id = id;
  entry.bytes = *bytes;
  entry.settled = id.ctimeNs + settle_.count() < RealTimeNow();
  return bytes;
}

}  // namespace sn::manager
