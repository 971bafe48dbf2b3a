#pragma once
#include <mutex>
#include <set>
#include <string>

namespace sn::manager {

// Whether a recording too short to keep was cut short by a full spool disk rather than by its
// call, and which lines have already been told so: a full disk cuts every call of every line
// until space comes back, so each line's losses are told once per episode.
class SpoolRoom {
 public:
  explicit SpoolRoom(std::string spoolFolder) : spoolFolder_(std::move(spoolFolder)) {}

  // The spool's disk has too little room left for the service to write its recordings.
  bool Full() const;

  // True for the first loss of `line` since its episode began; false for the later ones.
  bool FirstLoss(const std::string& line);
  // The line's recordings are written again: a later loss starts a new episode.
  void Written(const std::string& line);

 private:
  std::string spoolFolder_;
  std::mutex mu_;
  std::set<std::string> told_;
};

}  // namespace sn::manager
