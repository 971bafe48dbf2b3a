#include "server/watchers/active_recordings.h"

#include <algorithm>

namespace sn::server {

void ActiveRecordings::Add(const Entry& entry) {
  if (!Contains(entry.serial, entry.channel)) entries_.push_back(entry);
}

void ActiveRecordings::Remove(const Entry& entry) {
  const auto it = std::find(entries_.begin(), entries_.end(), entry);
  if (it != entries_.end()) entries_.erase(it);
}

bool ActiveRecordings::Contains(const std::string& serial, uint8_t channel) const {
  return std::find(entries_.begin(), entries_.end(), Entry{serial, channel}) != entries_.end();
}

void ActiveRecordings::Replace(std::vector<Entry> entries) {
  entries_.clear();
  for (const Entry& e : entries) Add(e);
}

}  // namespace sn::server
