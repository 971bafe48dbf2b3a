#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace sn::server {

// `ActiveRecordings`: the channels being recorded now, in the order they were added, each
// (serial, channel) once. Kept by the spool watcher, read by the login; guarded by dataLock.
class ActiveRecordings {
 public:
  struct Entry {
    std::string serial;   // 15 characters
    uint8_t channel = 0;  // VA and VB the line, VC row and channel read as one number
    bool operator==(const Entry&) const = default;
  };

  // Appends the pair unless it is listed already.
  void Add(const Entry& entry);
  // Removes the pair when it is listed.
  void Remove(const Entry& entry);
  bool Contains(const std::string& serial, uint8_t channel) const;
  void Replace(std::vector<Entry> entries);
  const std::vector<Entry>& entries() const { return entries_; }

 private:
  std::vector<Entry> entries_;
};

}  // namespace sn::server
