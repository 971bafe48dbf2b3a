#include "manager/spool_room.h"

#include <sys/statvfs.h>
#include <unistd.h>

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
  // The manager runs as the service that writes the spool does; root may also fill the blocks
  // a file system keeps in reserve.
  const auto blocks = ::geteuid() == 0 ? st.f_bfree : st.f_bavail;
  return static_cast<unsigned long long>(blocks) * st.f_frsize < kLeastRoom;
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
