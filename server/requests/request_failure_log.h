#pragma once
#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>

#include "common/system/log_file.h"

namespace sn::server {

// One log line per refused or failed request, limited per sender and episode so that a flood
// cannot fill the log: an episode of a sender lasts while its failures come less than kQuiet
// apart; after kLinesPerEpisode lines the rest of the episode is only counted, and the first
// line of the sender's next episode says how many went unlogged.
class RequestFailureLog {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  static constexpr size_t kLinesPerEpisode = 10;
  static constexpr std::chrono::seconds kQuiet{60};
  static constexpr size_t kSenders = 256;  // episodes followed at once

  explicit RequestFailureLog(const TextLog& log) : log_(log) {}

  // `letter` as received ('\0'-free, possibly not a request letter).
  void Write(TimePoint now, char letter, const std::string& peer, const std::string& reason);

 private:
  struct Episode {
    TimePoint last;
    size_t lines = 0;
    size_t unlogged = 0;
  };
  bool Room(TimePoint now);

  const TextLog& log_;
  std::mutex mu_;
  std::map<std::string, Episode> episodes_;
};

}  // namespace sn::server
