#pragma once
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "common/settings/device_table.h"

namespace sn::manager {

// The device tables as last read whole, so that each finished recording does not open its
// table again. A table is read again whenever its file is another or has changed (device,
// inode, size, modification and change times). A copy read while the table's change time was
// still within `settle` of the moment of reading is used once only: a write in the same tick
// of the file system's clock would leave those times as they were.
class DeviceTableCache {
 public:
  explicit DeviceTableCache(std::string managerDir,
                            std::chrono::nanoseconds settle = std::chrono::seconds(1));

  // The whole table of `family` (shorter when the file is); nullopt when it cannot be read.
  std::optional<std::string> Whole(Family family);

 private:
  struct Identity {
    uint64_t dev = 0, ino = 0;
    int64_t size = 0, mtimeNs = 0, ctimeNs = 0;
    bool operator==(const Identity&) const = default;
  };
  struct Entry {
    Identity id;
    std::string bytes;
    bool settled = false;  // read long enough after its last change to be used again
  };

  std::string managerDir_;
  std::chrono::nanoseconds settle_;
  std::mutex mu_;
  Entry entries_[3];  // by family
};

}  // namespace sn::manager
