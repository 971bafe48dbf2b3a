#include "manager/cti_follower.h"

#include <algorithm>

#include "common/system/log_file.h"
#include "common/text/date_time_text.h"
#include "common/text/text_codec.h"

namespace sn::manager {
namespace {

constexpr size_t kLogColumn = 20;

std::string Column(const std::string& utf8) {
  std::string bytes = Utf8ToCp1251(utf8);
  bytes.resize(kLogColumn, ' ');
  return Cp1251ToUtf8(bytes);
}

}  // namespace

std::string CtiLogLine(const std::string& stamp, const PendingRegistration& r) {
  return Column(stamp) + Column(r.line) + Column(r.extension) + Column(r.number) +
         Column(r.callerId) + Column(std::to_string(r.isLeg)) + "\n";
}

CtiTh::CtiTh(std::string eventFolder, std::string managerDir, CallLists& lists,
             const SettingsCache& settings, Clock& clock)
    : logPath_(managerDir + "/" + kLogName),
      lists_(lists),
      settings_(settings),
      clock_(clock),
      book_(CtiReader::kManagerFollower, *this, clock),
      events_(std::move(eventFolder), clock, [this](const CtiEvent& e) { Apply(e); }) {}

CtiTh::~CtiTh() {
  Stop();
}

void CtiTh::Start(std::unique_ptr<FolderWatcher> watcher) {
  events_.Start(std::move(watcher));
}

void CtiTh::Stop() {
  events_.Stop();
}

void CtiTh::OnEventFile(const FolderEvent& event) {
  events_.OnEventFile(event);
}

void CtiTh::Apply(const CtiEvent& event) {
  ExpirePending();
  book_.Apply(event);
}

void CtiTh::ExpirePending() {
  const auto limit = clock_.Monotonic() - CtiLegBook::kExpiry;
  std::erase_if(pending_, [&](const PendingRegistration& p) { return p.startTick < limit; });
}

void CtiTh::RegisterCall(const CtiLineCall& call) {
  if (!call.line.empty() && call.line[0] == 'E') {
    std::string ownNumber;
    if (call.line.size() > 3) {
      if (auto n = ReadInteger(std::string_view(call.line).substr(3))) {
        ownNumber = std::to_string(*n);
      }
    }
    const bool already = std::any_of(pending_.begin(), pending_.end(), [&](const auto& p) {
      return p.line == call.line || (!ownNumber.empty() && p.extension == ownNumber);
    });
    if (already) return;
  }
  PendingRegistration r;
  r.line = call.line;
  r.extension = call.extension;
  if (call.numericExtension) {
    if (auto n = ReadInteger(call.extension); n && *n != 0) r.extension = std::to_string(*n);
  }
  if (call.incoming) {
    r.number = "incoming";
    r.callerId = call.number;
  } else {
    r.number = call.number;
  }
  r.isLeg = call.isLeg;
  r.startTick = clock_.Monotonic();
  pending_.push_back(std::move(r));
}

void CtiTh::DropRegistration(const std::string& line) {
  auto it = std::find_if(pending_.begin(), pending_.end(),
                         [&](const PendingRegistration& p) { return p.line == line; });
  if (it != pending_.end()) pending_.erase(it);
}

void CtiTh::CompleteCall(const std::string& line) {
  auto it = std::find_if(pending_.begin(), pending_.end(),
                         [&](const PendingRegistration& p) { return p.line == line; });
  if (it == pending_.end()) return;
  const PendingRegistration r = *it;
  pending_.erase(it);
  if (clock_.Monotonic() - r.startTick <= kShortestLeg) return;

  CallEntry entry;
  entry.trunk = CtiTrunkName(r.line);
  entry.extension = r.extension;
  entry.number = r.number;
  entry.callerId = r.callerId;
  entry.isLeg = r.isLeg;
  entry.stamp = clock_.Now();
  const Clock::WallTime stamp = entry.stamp;
  {
    CallLists::Guard guard(lists_);
    // Lists kept busy past the bound: the leg is lost rather than entered unguarded.
    if (!guard.locked()) return;
    guard.entries().push_back(std::move(entry));
  }
  const std::optional<ManagerSettings> settings = settings_.Snapshot();
  if (settings && settings->logging) {
    AppendLogLine(logPath_, CtiLogLine(LogStamp(stamp), r), 1, clock_);
  }
}

}  // namespace sn::manager
