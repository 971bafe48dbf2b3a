#include "manager/spool_room.h"

#include <sys/statvfs.h>

namespace sn::manager {
namespace {

// About two seconds of a whole VA recorder (30 lines of 16000 bytes a second): below that the
// service's flushes fail one after the other, and the few blocks that deleting the lost
// recordings frees are taken again at once.
constexpr unsigned long long kLeastRoom = 1024 * 1024;

}  // namespace

bool SpoolRoom::Full() const {
  struct statvfs st {};
  if (::statvfs(spoolFolder_.c_str(), &st) != 0) return false;
  return static_cast<unsigned long long>(st.f_bavail) * st.f_frsize < kLeastRoom;
}

bool SpoolRoom::FirstLoss(const std::string& line) {
  std::lock_guard lock(mu_);
  return told_.insert(line).second;
}

void SpoolRoom::Written(const std::string& line) {
  std::lock_guard lock(mu_);
  told_.erase(line);
}

}  // namespace sn::manager
