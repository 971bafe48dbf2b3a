#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "common/system/log_file.h"
#include "manager/manager_state.h"

namespace sn::manager {

// A thread the settings start and stop: the call-accounting follower, the CTI follower and
// retention. Stop() asks it to end and returns at once; destroying it waits until it has.
class Worker {
 public:
  virtual ~Worker() = default;
  virtual void Stop() = 0;
};

// What retention is started with.
struct RetentionValues {
  int32_t keepDays = 0;
  int32_t sizeLimit = 100;
  std::string recFolder;
  bool operator==(const RetentionValues&) const = default;
};

// Makes the running workers. A null result means the worker could not be started.
class WorkerFactory {
 public:
  virtual ~WorkerFactory() = default;
  virtual std::unique_ptr<Worker> StartCallAccounting(const std::string& tariffFolder) = 0;
  virtual std::unique_ptr<Worker> StartCti() = 0;
  virtual std::unique_ptr<Worker> StartRetention(const RetentionValues& values) = 0;
};

// Keeps the workers as the settings ask: call accounting while numberMode is 1, CTI while it
// is 3 (each started with the six call lists emptied first), retention while sizeLimit is not
// 100 or keepDays is not 0. A running worker whose values changed (the call-accounting folder,
// retention's days, share or store) is stopped and started again with the new ones. A worker
// is stopped and waited for before its successor starts, so two never overlap.
class WorkerControl {
 public:
  WorkerControl(WorkerFactory& factory, CallLists& callLists, const TextLog& log);
  ~WorkerControl();
  WorkerControl(const WorkerControl&) = delete;
  WorkerControl& operator=(const WorkerControl&) = delete;

  void Adjust(const ManagerSettings& settings);
  // Stops every running worker and waits for each.
  void StopAll();

  bool callAccountingRunning() const { return callAccounting_ != nullptr; }
  bool ctiRunning() const { return cti_ != nullptr; }
  bool retentionRunning() const { return retention_ != nullptr; }

 private:
  static void StopWorker(std::unique_ptr<Worker>& worker);
  void EmptyCallLists();

  WorkerFactory& factory_;
  CallLists& callLists_;
  const TextLog& log_;
  std::unique_ptr<Worker> callAccounting_;
  std::string tariffFolder_;  // what the running follower was started with
  std::unique_ptr<Worker> cti_;
  std::unique_ptr<Worker> retention_;
  RetentionValues retentionValues_;
};

// Retention is wanted unless the store may fill its whole disk and nothing is old enough.
bool RetentionWanted(int32_t keepDays, int32_t sizeLimit);

}  // namespace sn::manager
