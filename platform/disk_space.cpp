#include "platform/disk_space.h"

#include <sys/statvfs.h>

namespace sn {
namespace {

class StatvfsDiskSpace : public DiskSpace {
 public:
  uint64_t TotalBytes(const std::string& path) override {
    struct statvfs fs {};
    if (path.empty() || ::statvfs(path.c_str(), &fs) != 0) return 0;
    return static_cast<uint64_t>(fs.f_blocks) * static_cast<uint64_t>(fs.f_frsize);
  }
};

}  // namespace

DiskSpace& SystemDiskSpace() {
  static StatvfsDiskSpace disk;
  return disk;
}

}  // namespace sn
