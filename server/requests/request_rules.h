#pragma once
#include <array>
#include <optional>

namespace sn::server {

// Who may send a request.
enum class Admission {
  kOpen,        // the login "a" and the watchdog probe "w"
  kOwnEntry,    // "j" and "s": they act only on the caller's own entries
  kRegistered,  // the peer's address is registered and its user exists and is active
};

// The right a request needs beyond admission; the administrator (the first user) holds all.
enum class Right { kNone, kSettings, kDeleteRecords, kListen, kAdministrator };

struct RequestRule {
  char letter;
  Admission admission;
  Right right;
};

// The 21 requests in the order the dispatcher tests their letters.
inline constexpr std::array<RequestRule, 21> kRequestRules = {{
    {'a', Admission::kOpen, Right::kNone},
    {'b', Admission::kRegistered, Right::kSettings},
    {'c', Admission::kRegistered, Right::kSettings},
    {'d', Admission::kRegistered, Right::kNone},
    {'e', Admission::kRegistered, Right::kAdministrator},
    {'f', Admission::kRegistered, Right::kAdministrator},
    {'g', Admission::kRegistered, Right::kAdministrator},
    {'h', Admission::kRegistered, Right::kAdministrator},
    {'i', Admission::kRegistered, Right::kNone},
    {'j', Admission::kOwnEntry, Right::kNone},
    {'k', Admission::kRegistered, Right::kSettings},
    {'l', Admission::kRegistered, Right::kListen},
    {'s', Admission::kOwnEntry, Right::kNone},
    {'m', Admission::kRegistered, Right::kNone},
    {'n', Admission::kRegistered, Right::kDeleteRecords},
    {'o', Admission::kRegistered, Right::kSettings},
    {'p', Admission::kRegistered, Right::kSettings},
    {'q', Admission::kRegistered, Right::kSettings},
    {'r', Admission::kRegistered, Right::kSettings},
    {'w', Admission::kOpen, Right::kNone},
    {'z', Admission::kRegistered, Right::kNone},
}};

// The rule of a command letter; nullopt for an empty, unknown or upper-case letter.
constexpr std::optional<RequestRule> RuleOf(char letter) {
  for (const RequestRule& r : kRequestRules)
    if (r.letter == letter) return r;
  return std::nullopt;
}

}  // namespace sn::server
