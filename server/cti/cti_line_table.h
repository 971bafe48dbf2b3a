#pragma once
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/protocol/login_messages.h"
#include "common/protocol/pushes.h"
#include "common/recording/cti_legs.h"
#include "platform/clock.h"

namespace sn::server {

// One line in a call, as the CTI line monitor last heard of it.
struct CtiLineRow {
  std::string line;       // the party as notified (prefixes kept)
  std::string extension;  // normalised through an integer when notified as numeric
  std::string number;     // the other party's number
  uint8_t direction = 0;  // 1 incoming, 0 outgoing
  std::chrono::steady_clock::time_point touched{};
  bool operator==(const CtiLineRow& o) const {
    return line == o.line && extension == o.extension && number == o.number &&
           direction == o.direction;
  }
};

// `CtiLineTable`: which lines are in a call, for the login's line records. Guarded by
// CtiLines::lock; the table itself takes no lock. One row per line identifier:
// a line's notifications refresh its row and its "del" removes it. Rows without news for
// CtiLegBook::kExpiry go, and the table holds at most kRowLimit rows (the stalest goes
// first), so lost "del" events cannot make it grow without bound.
class CtiLineTable {
 public:
  static constexpr size_t kRowLimit = 4096;

  explicit CtiLineTable(Clock& clock = SystemClock()) : clock_(clock) {}

  // `CtiThread::NotifyLineState`, its table part: true when the notification is pushed
  // (an extension line only when its row was added, every other line always).
  bool Notify(const CtiLineCall& call);
  // A party left its call: its row goes.
  void Remove(const std::string& party);
  // The call of the login's line `lineName` (its stored name, blanks included): the last row
  // whose identifier, without its first two characters, names that line.
  std::optional<LineCall> CallOfLine(std::string_view lineName) const;

  const std::vector<CtiLineRow>& rows() const { return rows_; }

 private:
  void Expire();

  Clock& clock_;
  std::vector<CtiLineRow> rows_;
};

// The push "c" of one notification: the line without its "CO" or "DCS..." prefix, the
// number and the extension as notified, the direction.
LineCallInfoPush LineCallPushOf(const CtiLineCall& call);

}  // namespace sn::server
