#pragma once
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/recording/play_notice.h"
#include "common/system/timed_lock.h"
#include "manager/call_rows.h"
#include "manager/filing_journal.h"
#include "manager/manager_log.h"
#include "manager/manager_state.h"
#include "manager/number_lookup.h"
#include "manager/spool_fields.h"
#include "manager/spool_room.h"
#include "manager/store_converter.h"
#include "manager/store_mover.h"
#include "manager/transfer_splitter.h"
#include "platform/clock.h"

namespace sn::manager {

// Recordings of 8044 bytes or less hold less than half a second of any family: never stored.
constexpr uint64_t kSmallestStoredSize = 8045;
// Bound of the spool deletions: 500 attempts 10 ms apart.
constexpr int kSpoolDeleteAttempts = 500;
// A store that stays unreachable is logged on the first try and then every 20th.
constexpr int kUnreachableLogEvery = 20;
// Calls whose numbers were found but that wait for the store, at most.
constexpr size_t kMaxPendingCalls = 10000;

// What the processor works with; all of it outlives the processor.
struct ProcessorEnv {
  std::string managerDir;  // SNManager: TempData, device tables, the log
  SettingsCache& settings;
  CallLists& callLists;
  Clock& clock;
  ManagerLog& log;
  CallRowSink& rows;
  PlayNoticeWriter& notices;
  TimedLock& storeLock;  // "mutexconv"
  StoreConverter& converter;
  TransferSplitter& splitter;
  // Told each step of filing as it is done ("journal", "trailer", "stored", "announced",
  // "entered", "parts"); tests stop the process there.
  std::function<void(const char*)> onStep = {};
};

// The recording processor: decides whether a finished recording is stored, finds its numbers,
// applies the filter, files it into the store with its trailer, announces it with a notice and
// enters its rows in "calls".
class FileRecordingProcessor final : public RecordingProcessor {
 public:
  explicit FileRecordingProcessor(ProcessorEnv env)
      : env_(env), spares_(env.managerDir + "/TempData"), room_(env.managerDir + "/TempData") {}
  ProcessResult Process(const RecordingJob& job) override;
  // Removes what a killed manager left half made: journal temporaries in TempData and copy or
  // conversion temporaries in the store.
  void AtStart() override;

 private:
  // A call assembled once. From then on it is kept in its filing journal beside the recording
  // (and here, when the journal cannot be written), so that a later try, also after a restart,
  // neither searches the call lists again (its entries are gone) nor loses its numbers.
  struct Call {
    uint64_t size = 0;
    bool keep = true;
    FilingJournal journal;  // numbers, extensions, what is still to be stored
    std::vector<std::string> filterList;
    bool resumed = false;  // an earlier try may have done some of the steps
    // A look-up under way between its tries, and the settings the recording was taken with.
    std::optional<NumberLookup> lookup;
    std::optional<ManagerSettings> lookupSettings;
  };
  struct Step {
    ProcessResult result;
    std::string error;
  };

  Step Assemble(const RecordingJob& job, const ManagerSettings& s, const SpoolFields& f,
                const std::string& spoolPath, Call& call);
  // One try of the look-up; once it is over, the call's numbers in its journal.
  Step ContinueLookup(const ManagerSettings& s, Call& call);
  Step StoreWhole(const RecordingJob& job, const ManagerSettings& s, const SpoolFields& f,
                  Call& call);
  Step StoreParts(const RecordingJob& job, const ManagerSettings& s, const SpoolFields& f,
                  Call& call);
  Step WritePartFiles(const RecordingJob& job, Call& call);
  // Puts units.front() into the day folder unless an earlier try did; the stored hhmmss in
  // storedTime, `fresh` when it was stored by this call.
  Step StoreUnit(const RecordingJob& job, const ManagerSettings& s, Call& call,
                 const std::string& dayFolder, const std::string& hhmmss,
                 const std::string& tagText, std::string& storedTime, bool& fresh);
  // Converts or moves one file into the day folder; the stored hhmmss in storedTime.
  Step PutIntoStore(const RecordingJob& job, const ManagerSettings& s, const std::string& path,
                    const std::string& name, const std::string& dayFolder,
                    const std::string& hhmmss, const std::string& tagText, std::string& storedTime,
                    const BeforeNaming& beforeNaming);
  // Announces a stored unit and enters its rows, each once.
  Step AnnounceAndEnter(const ManagerSettings& s, const SpoolFields& f, const std::string& key,
                        const std::string& lineName, const std::string& start, int64_t seconds,
                        const std::string& tagText, const std::vector<CallRow>& rows, bool fresh);
  // `first`: the recording has no journal that reads yet.
  void SaveJournal(const std::string& spoolName, const Call& call, bool first = false);
  void Reached(const char* step) {
    if (env_.onStep) env_.onStep(step);
  }
  void WriteNotice(const SpoolFields& f, const std::string& lineName, const std::string& start,
                   int64_t seconds, const std::string& tagText, const std::string& what);
  bool DeleteSpoolFile(const std::string& path);
  // Logs a recording that a length rule drops: `why`, or, while the spool's disk is full, the
  // loss for lack of space, once per line and episode.
  void TellDropped(const RecordingJob& job, const SpoolFields& f, const std::string& why);
  ProcessResult Finish(const RecordingJob& job, const Step& step);
  void KeepPending(const std::string& spoolName, const Call& call);

  ProcessorEnv env_;
  std::mutex pendingMutex_;
  std::map<std::string, Call> pending_;
  std::set<std::string> announced_;      // stored units whose notice is written, rows still due
  std::set<std::string> journalFailed_;  // recordings whose journal could not be written
  JournalSpares spares_;
  SpoolRoom room_;
};

}  // namespace sn::manager
