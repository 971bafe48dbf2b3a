#pragma once
#include <cstdint>
#include <string>

namespace sn {

// The size of the file system that holds a path: what the store's share of its disk is
// measured against.
class DiskSpace {
 public:
  virtual ~DiskSpace() = default;
  // Total bytes of the file system holding `path`; 0 when unknown (no such path).
  virtual uint64_t TotalBytes(const std::string& path) = 0;
};

// statvfs of the path.
DiskSpace& SystemDiskSpace();

// A disk of a given size, for tests.
class FakeDiskSpace : public DiskSpace {
 public:
  explicit FakeDiskSpace(uint64_t totalBytes) : total_(totalBytes) {}
  uint64_t TotalBytes(const std::string&) override { return total_; }

 private:
  uint64_t total_;
};

}  // namespace sn
