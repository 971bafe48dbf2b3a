#include "common/recording/cti_legs.h"

#include <algorithm>
#include <charconv>

#include "common/text/outside_text.h"
#include "common/text/text_codec.h"
#include "common/text/trimmed.h"

namespace sn {
namespace {

char Upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

std::string UpperText(std::string text) {
  for (char& c : text) c = Upper(c);
  return text;
}

// The kind of a leg, its first character upper-cased; `asWritten` keeps it as it stands.
char Kind(const CtiLeg& leg, bool asWritten = false) {
  if (leg.party.empty()) return '\0';
  return asWritten ? leg.party[0] : Upper(leg.party[0]);
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// A text up to its first blank.
std::string UpToBlank(const std::string& text) {
  return text.substr(0, text.find(' '));
}

// An extension's own number: its party after the first three characters, when longer.
std::string OwnNumberOr(const CtiLeg& leg, const std::string& otherwise) {
  return leg.party.size() > 3 ? leg.party.substr(3) : otherwise;
}

}  // namespace

std::optional<CtiEventKind> CtiEventKindOfName(std::string_view name) {
  if (StartsWith(name, "cal")) return CtiEventKind::kCall;
  if (StartsWith(name, "changedat")) return CtiEventKind::kChangeData;
  if (StartsWith(name, "cha") || StartsWith(name, "sta")) return CtiEventKind::kIgnored;
  if (StartsWith(name, "del")) return CtiEventKind::kLeave;
  return std::nullopt;
}

std::array<std::string, 4> ParseCtiEventFields(std::string_view bytes) {
  bytes = bytes.substr(0, kCtiEventFileSize);
  bytes = bytes.substr(0, bytes.find('\0'));
  const std::string text = BlankControlCharacters(bytes);
  std::array<std::string, 4> fields;
  for (size_t i = 0; i < fields.size(); ++i) {
    const size_t at = i * kCtiFieldWidth;
    if (at >= text.size()) break;
    fields[i] = Cp1251ToUtf8(Trimmed(std::string_view(text).substr(at, kCtiFieldWidth), " "));
  }
  return fields;
}

std::optional<int> ReadInteger(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const char* begin = text.data();
  if (*begin == '+' && text.size() > 1) ++begin;
  int value = 0;
  const auto [end, ec] = std::from_chars(begin, text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string CtiTrunkName(const std::string& party) {
  std::string name = party;
  if (name.size() > 2 && StartsWith(name, "CO")) name = Trimmed(name.substr(2), " ");
  if (name.size() > 8 && StartsWith(name, "DCS")) name = Trimmed(name.substr(8), " ");
  return name;
}

CtiLegBook::CtiLegBook(CtiReader reader, CtiLegSink& sink, Clock& clock)
    : reader_(reader), sink_(sink), clock_(clock) {}

std::vector<std::string> CtiLegBook::Texts(const std::vector<Stamped>& list) {
  std::vector<std::string> out;
  out.reserve(list.size());
  for (const auto& s : list) out.push_back(s.text);
  return out;
}

bool CtiLegBook::Has(const std::vector<Stamped>& list, const std::string& text) {
  return std::any_of(list.begin(), list.end(), [&](const Stamped& s) { return s.text == text; });
}

void CtiLegBook::Add(std::vector<Stamped>& list, const std::string& text) {
  list.push_back({text, clock_.Monotonic()});
}

void CtiLegBook::Expire() {
  const auto limit = clock_.Monotonic() - kExpiry;
  std::erase_if(legs_, [&](const CtiLeg& l) { return l.touched < limit; });
  for (auto* list : {&outgoingTrunks_, &incomingTrunks_, &groupCalls_}) {
    std::erase_if(*list, [&](const Stamped& s) { return s.since < limit; });
  }
}

void CtiLegBook::Apply(const CtiEvent& event) {
  Expire();
  switch (event.kind) {
    case CtiEventKind::kCall:
      OnCall(event);
      break;
    case CtiEventKind::kChangeData:
      OnChangeData(event);
      break;
    case CtiEventKind::kLeave:
      OnLeave(event);
      break;
    case CtiEventKind::kIgnored:
      break;
  }
}

void CtiLegBook::OnCall(const CtiEvent& e) {
  const auto& [party, callId, calling, called] = e.fields;
  if (party.size() > 1 && StartsWith(party, "DC")) dcDialect_ = true;
  size_t current = legs_.size();
  if (!dcDialect_) {
    for (size_t i = 0; i < legs_.size(); ++i) {
      if (legs_[i].party == party && legs_[i].callId == callId) {
        current = i;
        break;
      }
    }
  }
  if (current == legs_.size()) legs_.push_back({});
  legs_[current] = {party, callId, calling, called, clock_.Monotonic()};
  if (!dcDialect_) Pair(current, false);
}

void CtiLegBook::OnChangeData(const CtiEvent& e) {
  const auto& [party, oldId, newId, unused] = e.fields;
  for (size_t i = 0; i < legs_.size(); ++i) {
    if (legs_[i].party == party && legs_[i].callId == oldId) {
      legs_[i].callId = newId;
      legs_[i].touched = clock_.Monotonic();
      if (!dcDialect_) Pair(i, false);
      return;
    }
  }
}

void CtiLegBook::OnLeave(const CtiEvent& e) {
  const auto& [party, callId, calling, called] = e.fields;
  const auto matches = [&](const CtiLeg& l) {
    if (l.party != party) return false;
    return dcDialect_ ? (l.callingNumber == calling && l.calledNumber == called)
                      : l.callId == callId;
  };
  if (auto it = std::find_if(legs_.begin(), legs_.end(), matches); it != legs_.end()) {
    legs_.erase(it);
  }
  if (reader_ == CtiReader::kLineMonitor) sink_.PartyLeft(party);
  for (auto* list : {&outgoingTrunks_, &incomingTrunks_}) {
    std::erase_if(*list, [&](const Stamped& s) { return s.text == party; });
  }

  // Group rule: when the last extension of a group call is left alone, its trunk is paired
  // with it as after the group.
  if (!dcDialect_ && !party.empty() && (party[0] == 'E' || party[0] == 'G')) {
    auto group = std::find_if(groupCalls_.begin(), groupCalls_.end(),
                              [&](const Stamped& s) { return s.text == callId; });
    if (group != groupCalls_.end()) {
      const auto extensions = std::count_if(legs_.begin(), legs_.end(), [&](const CtiLeg& l) {
        return Kind(l, true) == 'E' && l.callId == callId;
      });
      if (extensions == 1) {
        groupCalls_.erase(group);
        for (size_t i = 0; i < legs_.size(); ++i) {
          if (Kind(legs_[i]) == 'C' && legs_[i].callId == callId) {
            Pair(i, true);
            break;
          }
        }
      }
    }
  }
  if (reader_ == CtiReader::kManagerFollower) sink_.CompleteCall(party);
}

void CtiLegBook::Register(const CtiLeg& leg, const std::string& callId, std::string extension,
                          std::string number, bool numeric, bool incoming, int isLeg) {
  sink_.RegisterCall(
      {leg.party, callId, std::move(extension), std::move(number), numeric, incoming, isLeg});
}

void CtiLegBook::Complete(const std::string& line) {
  if (reader_ == CtiReader::kManagerFollower) sink_.CompleteCall(line);
}

void CtiLegBook::Pair(size_t current, bool afterGroup) {
  const bool manager = reader_ == CtiReader::kManagerFollower;
  const std::string callId = legs_[current].callId;
  std::vector<size_t> call;  // the other legs of the call
  for (size_t i = 0; i < legs_.size(); ++i) {
    if (i != current && legs_[i].callId == callId) call.push_back(i);
  }
  CtiLeg& L = legs_[current];

  if (!afterGroup) {
    // A D party reports the extension of the trunk it shares the call with.
    for (size_t i : call) {
      CtiLeg& c = legs_[i];
      const bool dWithTrunk = Kind(L) == 'D' && Kind(c) == 'C';
      const bool trunkWithD = Kind(L) == 'C' && Kind(c) == 'D';
      if (!dWithTrunk && !trunkWithD) continue;
      CtiLeg& t = trunkWithD ? L : c;
      const CtiLeg& d = trunkWithD ? c : L;
      if (!t.callingNumber.empty()) continue;
      t.callingNumber = d.callingNumber;
      Register(t, callId, d.party.size() > 4 ? d.party.substr(4) : std::string(), d.callingNumber,
               false, true, 0);
      Add(incomingTrunks_, t.party);
    }
    if (manager && Kind(L) == 'C' && PairTrunks(current)) return;
  }

  // Group with trunk: the call is offered to a group; its trunk waits for an extension.
  bool grouped = false;
  for (size_t i : call) {
    CtiLeg& c = legs_[i];
    const bool groupTrunk = Kind(L) == 'G' && Kind(c) == 'C';
    const bool trunkGroup = Kind(L) == 'C' && Kind(c) == 'G';
    if (!groupTrunk && !trunkGroup) continue;
    CtiLeg& t = trunkGroup ? L : c;
    const CtiLeg& g = trunkGroup ? c : L;
    Add(groupCalls_, callId);
    if (t.callingNumber.empty()) t.callingNumber = g.callingNumber;
    if (manager) sink_.DropRegistration(t.party);
    grouped = true;
  }
  if (grouped) return;

  // Trunk with extension. The manager leaves calls of a group to the group rule; the line
  // monitor pairs them too and takes the kinds as written.
  bool paired = false;
  if (!manager || !Has(groupCalls_, callId)) {
    const bool asWritten = !manager;
    for (size_t i : call) {
      CtiLeg& c = legs_[i];
      const bool trunkExt = Kind(L, asWritten) == 'C' && Kind(c, asWritten) == 'E';
      const bool extTrunk = Kind(L, asWritten) == 'E' && Kind(c, asWritten) == 'C';
      if (!trunkExt && !extTrunk) continue;
      paired = true;
      const CtiLeg& t = trunkExt ? L : c;
      const CtiLeg& e = trunkExt ? c : L;
      if (e.calledNumber.empty()) {  // the extension placed the call
        Register(t, callId, OwnNumberOr(e, e.callingNumber), t.calledNumber, true, false, 0);
        if (!Has(outgoingTrunks_, t.party)) Add(outgoingTrunks_, t.party);
        continue;
      }
      const std::string x = OwnNumberOr(e, e.calledNumber);
      if (Has(outgoingTrunks_, t.party)) {
        Complete(t.party);
        Register(t, callId, x, t.calledNumber, true, false, 1);
      } else if (!Has(incomingTrunks_, t.party)) {
        Register(t, callId, x, t.callingNumber, true, true, 0);
        Add(incomingTrunks_, t.party);
      } else {
        Complete(t.party);
        Register(t, callId, x, t.callingNumber, true, true, 1);
      }
    }
  }
  if (paired) return;

  // Extension with extension.
  if (Kind(L) != 'E') return;
  for (size_t i : call) {
    const CtiLeg& c = legs_[i];
    if (Kind(c) != 'E' || UpperText(c.party) == UpperText(L.party)) continue;
    if (c.calledNumber.empty()) {
      Register(c, callId, OwnNumberOr(c, c.callingNumber), L.calledNumber, true, false, 0);
      Register(L, callId, OwnNumberOr(L, L.calledNumber), L.callingNumber, true, true, 0);
    } else {
      Register(L, callId, OwnNumberOr(L, L.callingNumber), c.calledNumber, true, false, 0);
      Register(c, callId, OwnNumberOr(c, c.calledNumber), c.callingNumber, true, true, 0);
    }
    return;
  }
}

bool CtiLegBook::PairTrunks(size_t current) {
  const CtiLeg& L = legs_[current];
  const CtiLeg* o = nullptr;
  for (size_t i = 0; i < legs_.size(); ++i) {
    if (i != current && legs_[i].callId == L.callId && Kind(legs_[i]) == 'C') {
      o = &legs_[i];
      break;
    }
  }
  if (!o) return false;
  const std::string& callId = L.callId;
  const bool oIn = Has(incomingTrunks_, o->party), oOut = Has(outgoingTrunks_, o->party);
  const bool lIn = Has(incomingTrunks_, L.party), lOut = Has(outgoingTrunks_, L.party);

  if (!oIn && !oOut && !lIn && !lOut) {
    // Two trunks joined and neither was known: both incoming.
    const bool viaD = !L.calledNumber.empty() && L.calledNumber[0] == 'D';
    const std::string x = UpToBlank(viaD ? o->calledNumber : L.calledNumber);
    const std::string number = viaD ? L.callingNumber : o->callingNumber;
    Register(L, callId, x, number, true, true, 0);
    Register(*o, callId, x, number, true, true, 0);
    return true;
  }
  if (oIn) {
    const std::string x = UpToBlank(L.calledNumber);
    Complete(o->party);
    Register(*o, callId, x, o->callingNumber, true, true, 1);
    Register(L, callId, x, o->callingNumber, true, true, 0);
  }
  if (lIn) {
    const std::string x = UpToBlank(o->calledNumber);
    Complete(L.party);
    Register(L, callId, x, L.callingNumber, true, true, 1);
    Register(*o, callId, x, L.callingNumber, true, true, 0);
  }
  if (oOut) {
    const std::string x = UpToBlank(L.calledNumber);
    Complete(o->party);
    Register(*o, callId, x, o->calledNumber, true, false, 1);
    Register(L, callId, x, o->calledNumber, true, false, 0);
  }
  if (lOut) {
    const std::string x = UpToBlank(o->calledNumber);
    Complete(L.party);
    Register(L, callId, x, L.calledNumber, true, false, 1);
    Register(*o, callId, x, L.calledNumber, true, false, 0);
  }
  return true;
}

}  // namespace sn
