// The real pieces of SNManager, made from the state its threads share.
#include "common/recording/play_notice.h"
#include "common/system/install_path.h"
#include "common/system/named_locks.h"
#include "common/system/named_timed_lock.h"
#include "manager/call_accounting_follower.h"
#include "manager/call_rows.h"
#include "manager/cti_follower.h"
#include "manager/encoding_store_converter.h"
#include "manager/manager_app.h"
#include "manager/manager_log.h"
#include "manager/recording_processor.h"
#include "manager/retention.h"
#include "manager/server_watchdog.h"
#include "manager/settings_reader.h"
#include "manager/transfer_split.h"
#include "platform/disk_space.h"

namespace sn::manager {
namespace {

// A started thread object as a Worker: Stop asks, destruction waits (each one's destructor
// stops and joins).
template <typename Thread>
class ThreadWorker : public Worker {
 public:
  explicit ThreadWorker(std::unique_ptr<Thread> thread) : thread_(std::move(thread)) {}
  void Stop() override { thread_->Stop(); }

 private:
  std::unique_ptr<Thread> thread_;
};

class RealWorkerFactory : public WorkerFactory {
 public:
  explicit RealWorkerFactory(const ManagerShared& shared) : shared_(shared) {}

  std::unique_ptr<Worker> StartCallAccounting(const std::string& tariffFolder) override {
    auto thread = std::make_unique<WintariffTh>(tariffFolder, shared_.managerDir, shared_.callLists,
                                                shared_.clock);
    thread->Start();
    return std::make_unique<ThreadWorker<WintariffTh>>(std::move(thread));
  }

  std::unique_ptr<Worker> StartCti() override {
    // The connector's event files lie in the service's folder under the same root.
    const std::string eventFolder =
        BuildInstallPath(shared_.managerDir + "/SNManager", "SNService");
    auto thread = std::make_unique<CtiTh>(eventFolder, shared_.managerDir, shared_.callLists,
                                          shared_.settings, shared_.clock);
    thread->Start();
    return std::make_unique<ThreadWorker<CtiTh>>(std::move(thread));
  }

  std::unique_ptr<Worker> StartRetention(const RetentionValues& values) override {
    RetentionContext context{shared_.settings, MachineLocksFolder(shared_.managerDir),
                             SystemDiskSpace(), shared_.clock, nullptr};
    auto thread = std::make_unique<DeleteFileTh>(
        RetentionSettings{values.keepDays, values.sizeLimit, values.recFolder}, context);
    thread->Start();
    return std::make_unique<ThreadWorker<DeleteFileTh>>(std::move(thread));
  }

 private:
  ManagerShared shared_;
};

// The recording processor with everything it works with.
class RealProcessor : public RecordingProcessor {
 public:
  explicit RealProcessor(const ManagerShared& shared)
      : log_(shared.managerDir, shared.clock),
        rows_(log_),
        noticeLock_(MachineLocksFolder(shared.managerDir), kNoticeLockName, shared.clock),
        storeLock_(MachineLocksFolder(shared.managerDir), kStoreMutexName, shared.clock),
        notices_(shared.managerDir + "/TempData", noticeLock_),
        converter_(shared.clock, log_),
        splitter_(shared.managerDir, log_),
        processor_(ProcessorEnv{shared.managerDir, shared.settings, shared.callLists, shared.clock,
                                log_, rows_, notices_, storeLock_, converter_, splitter_}) {}

  ProcessResult Process(const RecordingJob& job) override { return processor_.Process(job); }
  void AtStart() override { processor_.AtStart(); }

 private:
  ManagerLog log_;
  SqliteCallRowSink rows_;
  NamedTimedLock noticeLock_;
  NamedTimedLock storeLock_;
  PlayNoticeWriter notices_;
  EncodingStoreConverter converter_;
  SpoolTransferSplitter splitter_;
  FileRecordingProcessor processor_;
};

}  // namespace

ManagerParts MakeManagerParts(const ManagerShared& shared) {
  ManagerParts parts;
  parts.readSettings = ReadManagerSettings;
  parts.workers = std::make_unique<RealWorkerFactory>(shared);
  const std::string managerDir = shared.managerDir;
  Clock& clock = shared.clock;
  parts.startWatchdog = [managerDir, &clock]() -> std::unique_ptr<Worker> {
    auto thread = std::make_unique<HttpMonTh>(managerDir, clock);
    thread->Start();
    return std::make_unique<ThreadWorker<HttpMonTh>>(std::move(thread));
  };
  parts.processor = std::make_unique<RealProcessor>(shared);
  return parts;
}

}  // namespace sn::manager
