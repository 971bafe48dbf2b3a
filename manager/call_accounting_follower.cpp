#include "manager/call_accounting_follower.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "common/text/trimmed.h"
#include "manager/dbase_reader.h"

namespace sn::manager {
namespace {

// Offsets and widths of the relied-on fields, counted after the deletion flag.
struct FieldSpot {
  size_t offset, width;
};
constexpr FieldSpot kText1{0, 8};
constexpr FieldSpot kTrunk{8, 6};
constexpr FieldSpot kExtension{18, 6};
constexpr FieldSpot kNumber{30, 35};
constexpr FieldSpot kLegMark{66, 1};
constexpr FieldSpot kText2{96, 5};
constexpr FieldSpot kText3{101, 5};
constexpr FieldSpot kCallerId{131, 16};

std::string Take(const std::string& raw, FieldSpot spot) {
  return RecordText(raw, 1 + spot.offset, spot.width);
}

std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return text;
}

}  // namespace

CallRecord ParseCallRecord(const std::string& raw) {
  CallRecord r;
  r.identity.text1 = Take(raw, kText1);
  r.identity.trunk = Take(raw, kTrunk);
  r.identity.extension = Take(raw, kExtension);
  r.identity.text2 = Take(raw, kText2);
  r.identity.text3 = Take(raw, kText3);
  r.number = Take(raw, kNumber);
  r.callerId = Take(raw, kCallerId);
  r.legMark = Take(raw, kLegMark) == "*";
  return r;
}

WintariffTh::WintariffTh(std::string tariffFolder, std::string managerDir, CallLists& lists,
                         Clock& clock)
    : folder_(std::move(tariffFolder)), lists_(lists), clock_(clock), log_(managerDir, clock) {}

WintariffTh::~WintariffTh() {
  Stop();
}

void WintariffTh::Start(std::unique_ptr<FolderWatcher> watcher) {
  if (thread_.joinable()) return;
  // The watch comes first, so that a record appended while the newest one is being noted
  // still brings a notice.
  watcher_ = watcher ? std::move(watcher) : WatchFolder(folder_);
  ReadNewCalls(1, false);
  if (!watcher_) return;  // no notice can ever come
  thread_ = std::jthread([this](std::stop_token stop) {
    watcher_->Run(stop, [this](const FolderEvent& e) { OnDirChange(e); });
  });
}

void WintariffTh::Stop() {
  if (watcher_) watcher_->Stop();
  if (thread_.joinable()) {
    thread_.request_stop();
    thread_.join();
  }
}

void WintariffTh::OnDirChange(const FolderEvent& event) {
  switch (event.kind) {
    case FolderEventKind::kRemoved:
    case FolderEventKind::kRenamedFrom:
      return;  // the table is gone from this name; nothing new to read
    case FolderEventKind::kOverflow:
      break;  // notices were lost: look at the table anyway
    default:
      if (event.isFolder || Lower(event.name) != "calls.dbf") return;
  }
  ReadNewCalls(kRecordsPerNotice, true);
}

std::string WintariffTh::TablePath() const {
  const std::string dir = Trimmed(folder_, " \t");
  std::string name = kTableName;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (const dirent* e = ::readdir(d)) {
      const std::string found = e->d_name;
      if (found == kTableName) {
        name = found;
        break;
      }
      if (Lower(found) == "calls.dbf") name = found;
    }
    ::closedir(d);
  }
  return dir + "/" + name;
}

void WintariffTh::ReadNewCalls(int count, bool registerFlag) {
  const std::string path = TablePath();
  bool openFailed = false;
  std::unique_ptr<DbaseTable> table = DbaseTable::Open(path, nullptr, &openFailed);
  if (!table) {
    struct stat st {};
    const bool exists = ::stat(path.c_str(), &st) == 0;
    log_.Write(" Ошибка доступа к файлу " + path +
               (exists ? ". Файл существует." : ". Файл не существует."));
    return;
  }

  // Newest first, back to the remembered record or `count` records, whichever comes first.
  std::vector<CallRecord> fresh;
  const uint32_t total = table->recordCount();
  std::string raw;
  for (uint32_t k = 0; k < static_cast<uint32_t>(std::max(count, 0)) && k < total; ++k) {
    if (!table->ReadRecord(total - 1 - k, &raw)) break;
    CallRecord record = ParseCallRecord(raw);
    if (record.identity == remembered_) break;
    fresh.push_back(std::move(record));
  }
  if (fresh.empty()) return;
  if (!registerFlag) {
    remembered_ = fresh.front().identity;
    return;
  }
  // Oldest first; the remembered record follows what was registered, so a record the lists
  // could not take (their lock stayed busy) is tried again at the next notice.
  for (auto it = fresh.rbegin(); it != fresh.rend(); ++it) {
    if (!Register(*it)) return;
    remembered_ = it->identity;
  }
}

bool WintariffTh::Register(const CallRecord& record) {
  CallLists::Guard guard(lists_);
  if (!guard.locked()) return false;
  std::vector<CallEntry>& entries = guard.entries();
  if (!record.legMark) {
    std::erase_if(entries, [&](const CallEntry& e) { return e.trunk == record.identity.trunk; });
  }
  CallEntry entry;
  entry.number = record.number;
  entry.extension = record.identity.extension;
  entry.callerId = record.callerId;
  entry.trunk = record.identity.trunk;
  entry.isLeg = record.legMark ? 1 : 0;
  entry.stamp = clock_.Now();
  entries.push_back(std::move(entry));
  return true;
}

}  // namespace sn::manager
