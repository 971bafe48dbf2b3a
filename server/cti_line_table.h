#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/protocol/login_messages.h"

namespace sn::server {

// One line in a call as the CTI line monitor last heard of it.
struct CtiLineRow {
  std::string line;  // the party as notified, its two-character prefix not removed
  std::string extension;
  std::string number;     // the other party's number
  uint8_t direction = 0;  // 1 incoming, 0 outgoing
  bool operator==(const CtiLineRow&) const = default;
};

// `CtiLineTable`, guarded by ServerState::lineTableLock; rows in the order they came.
using CtiLineTable = std::vector<CtiLineRow>;

// The call of the line named `lineName`: from the newest row back, the first whose party,
// without its two-character prefix and trimmed (the whole party when it is two characters or
// shorter), equals the trimmed line name.
std::optional<LineCall> FindLineCall(const CtiLineTable& table, std::string_view lineName);

}  // namespace sn::server
