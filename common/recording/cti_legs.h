#pragma once
#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"

// Shared with the data server's CTI line monitor, so it lives here rather than in the manager.

namespace sn {

// What an event file of the outside CTI connector reports; the kind comes from the file's
// name, the four 50-character fields from its first 200 bytes.
enum class CtiEventKind {
  kCall,        // "cal": a party joined a call or its data changed
  kChangeData,  // "changedat": a call's identifier changed
  kLeave,       // "del": a party left a call
  kIgnored,     // "sta", or "cha" not followed by "changedat": read and discarded
};

struct CtiEvent {
  CtiEventKind kind = CtiEventKind::kIgnored;
  // "cal"/"del": party, call id, calling number, called number;
  // "changedat": party, old call id, new call id, unused.
  std::array<std::string, 4> fields;
};

// The kind named by an event file's name; nullopt for a name that is no event file (such a
// file is left alone).
std::optional<CtiEventKind> CtiEventKindOfName(std::string_view name);
// The fields of an event file's first 200 bytes (fewer count as padded with zero bytes):
// the 1251 text up to the first zero byte, control characters blanked, cut into 50-byte
// fields, each trimmed of blanks and converted to UTF-8.
std::array<std::string, 4> ParseCtiEventFields(std::string_view bytes);

constexpr size_t kCtiEventFileSize = 200;
constexpr size_t kCtiFieldWidth = 50;

// One party of one call.
struct CtiLeg {
  std::string party;  // first character: 'C' trunk, 'E' extension, 'G' group, 'D' D party
  std::string callId;
  std::string callingNumber;
  std::string calledNumber;
  std::chrono::steady_clock::time_point touched{};  // last "cal" or "changedat" about it
};

// One line found taking part in a call (a registration of the manager, a line-state
// notification of the data server).
struct CtiLineCall {
  std::string line;  // the party as notified
  std::string callId;
  std::string extension;
  std::string number;
  bool numericExtension = false;
  bool incoming = false;
  int isLeg = 0;
  bool operator==(const CtiLineCall&) const = default;
};

// Where the bookkeeping's findings go.
class CtiLegSink {
 public:
  virtual ~CtiLegSink() = default;
  // A line found taking part in a call.
  virtual void RegisterCall(const CtiLineCall& call) = 0;
  // Manager only: the line's first pending registration is finished (its leg ended).
  virtual void CompleteCall(const std::string& /*line*/) {}
  // Manager only: the group rule drops a trunk's first pending registration unfinished.
  virtual void DropRegistration(const std::string& /*line*/) {}
  // Line monitor only: a party left its call (the data server drops the line's row).
  virtual void PartyLeft(const std::string& /*party*/) {}
};

// Which reader follows the events: the rules differ a little between them.
enum class CtiReader {
  kManagerFollower,  // trunk-with-trunk pairing, completions, no trunk pairing in group calls
  kLineMonitor,      // the data server's line monitor
};

// The legs of calls and the pairing of their parties, rebuilt from the connector's events.
// Holds no files or threads: the reader feeds it events and acts on what the sink is told.
class CtiLegBook {
 public:
  // Entries kept this long without news are dropped, so that a lost "del" cannot leave a
  // leg, a group call or a trunk mark behind for the life of the process.
  static constexpr std::chrono::hours kExpiry{12};

  CtiLegBook(CtiReader reader, CtiLegSink& sink, Clock& clock);

  void Apply(const CtiEvent& event);

  bool dcDialect() const { return dcDialect_; }
  const std::vector<CtiLeg>& legs() const { return legs_; }
  std::vector<std::string> outgoingTrunks() const { return Texts(outgoingTrunks_); }
  std::vector<std::string> incomingTrunks() const { return Texts(incomingTrunks_); }
  std::vector<std::string> groupCalls() const { return Texts(groupCalls_); }

 private:
  struct Stamped {
    std::string text;
    std::chrono::steady_clock::time_point since;
  };
  static std::vector<std::string> Texts(const std::vector<Stamped>& list);

  void Expire();
  void OnCall(const CtiEvent& e);
  void OnChangeData(const CtiEvent& e);
  void OnLeave(const CtiEvent& e);
  void Pair(size_t current, bool afterGroup);
  bool PairTrunks(size_t current);
  void Register(const CtiLeg& leg, const std::string& callId, std::string extension,
                std::string number, bool numeric, bool incoming, int isLeg);
  void Complete(const std::string& line);

  static bool Has(const std::vector<Stamped>& list, const std::string& text);
  void Add(std::vector<Stamped>& list, const std::string& text);

  CtiReader reader_;
  CtiLegSink& sink_;
  Clock& clock_;
  bool dcDialect_ = false;
  std::vector<CtiLeg> legs_;
  std::vector<Stamped> outgoingTrunks_;
  std::vector<Stamped> incomingTrunks_;
  std::vector<Stamped> groupCalls_;
};

// The decimal text of `text` read as a whole 32-bit integer; nullopt when it is not one.
std::optional<int> ReadInteger(std::string_view text);

// A trunk's name from its party: "CO" dropped from a party of 3 characters or more, then the
// first eight of one of 9 or more beginning "DCS", trimmed.
std::string CtiTrunkName(const std::string& party);

}  // namespace sn
