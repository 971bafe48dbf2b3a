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

// How long an answer may be: one whose length its layout bounds keeps a whole-connection
// deadline; an open-ended one (the download, whose end is the close) is cut only by a stall.
enum class AnswerLength { kBounded, kOpenEnded };
// Whether the fields are read on the listener's event loop before the handler gets a thread:
// only where the layout is fixed. Variable fields ("b", "n", "o") and the probe's dialogue
// ("w") are read by the handler with the same gap rule.
enum class Fields { kOnLoop, kByHandler };

struct RequestRule {
  char letter;
  Admission admission;
  Right right;
  AnswerLength answer;
  Fields fields;
};

// The 21 requests in the order the dispatcher tests their letters, with what the listener
// gives each (the figures are in RequestTimeouts).
inline constexpr std::array<RequestRule, 21> kRequestRules = {{
    {'a', Admission::kOpen, Right::kNone, AnswerLength::kBounded, Fields::kOnLoop},
    {'b', Admission::kRegistered, Right::kSettings, AnswerLength::kBounded, Fields::kByHandler},
    {'c', Admission::kRegistered, Right::kSettings, AnswerLength::kBounded, Fields::kOnLoop},
    {'d', Admission::kRegistered, Right::kNone, AnswerLength::kBounded, Fields::kOnLoop},
    {'e', Admission::kRegistered, Right::kAdministrator, AnswerLength::kBounded, Fields::kOnLoop},
    {'f', Admission::kRegistered, Right::kAdministrator, AnswerLength::kBounded, Fields::kOnLoop},
    {'g', Admission::kRegistered, Right::kAdministrator, AnswerLength::kBounded, Fields::kOnLoop},
    {'h', Admission::kRegistered, Right::kAdministrator, AnswerLength::kBounded, Fields::kOnLoop},
    {'i', Admission::kRegistered, Right::kNone, AnswerLength::kOpenEnded, Fields::kOnLoop},
    {'j', Admission::kOwnEntry, Right::kNone, AnswerLength::kBounded, Fields::kOnLoop},
    {'k', Admission::kRegistered, Right::kSettings, AnswerLength::kBounded, Fields::kOnLoop},
    {'l', Admission::kRegistered, Right::kListen, AnswerLength::kBounded, Fields::kOnLoop},
    {'s', Admission::kOwnEntry, Right::kNone, AnswerLength::kBounded, Fields::kOnLoop},
    {'m', Admission::kRegistered, Right::kNone, AnswerLength::kBounded, Fields::kOnLoop},
    {'n', Admission::kRegistered, Right::kDeleteRecords, AnswerLength::kBounded,
     Fields::kByHandler},
    {'o', Admission::kRegistered, Right::kSettings, AnswerLength::kBounded, Fields::kByHandler},
    {'p', Admission::kRegistered, Right::kSettings, AnswerLength::kBounded, Fields::kOnLoop},
    {'q', Admission::kRegistered, Right::kSettings, AnswerLength::kBounded, Fields::kOnLoop},
    {'r', Admission::kRegistered, Right::kSettings, AnswerLength::kBounded, Fields::kOnLoop},
    {'w', Admission::kOpen, Right::kNone, AnswerLength::kBounded, Fields::kByHandler},
    {'z', Admission::kRegistered, Right::kNone, AnswerLength::kBounded, Fields::kOnLoop},
}};

// The rule of a command letter; nullopt for an empty, unknown or upper-case letter.
constexpr std::optional<RequestRule> RuleOf(char letter) {
  for (const RequestRule& r : kRequestRules)
    if (r.letter == letter) return r;
  return std::nullopt;
}

}  // namespace sn::server
