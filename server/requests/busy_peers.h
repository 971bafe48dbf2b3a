#pragma once
#include <mutex>
#include <set>
#include <string>

namespace sn::server {

class BusyPeers;

// Marks a peer busy for its scope when it was not.
class BusyScope {
 public:
  BusyScope(BusyPeers& peers, std::string peer);
  ~BusyScope();
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;
  bool entered() const { return entered_; }

 private:
  BusyPeers& peers_;
  std::string peer_;
  bool entered_;
};

// Consoles with a long request of one kind running, so that each has at most one.
class BusyPeers {
 public:
  // True when `peer` had none running; it is then marked until Leave.
  bool TryEnter(const std::string& peer) {
    std::lock_guard lock(mu_);
    return peers_.insert(peer).second;
  }
  void Leave(const std::string& peer) {
    std::lock_guard lock(mu_);
    peers_.erase(peer);
  }

 private:
  std::mutex mu_;
  std::set<std::string> peers_;
};

inline BusyScope::BusyScope(BusyPeers& peers, std::string peer)
    : peers_(peers), peer_(std::move(peer)), entered_(peers_.TryEnter(peer_)) {}

inline BusyScope::~BusyScope() {
  if (entered_) peers_.Leave(peer_);
}

}  // namespace sn::server
