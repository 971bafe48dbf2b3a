#pragma once
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "manager/worker_control.h"

namespace sn::manager::test {

// Workers that only note what happened to them, in one shared journal:
// "start wintariff <folder>", "start cti", "start retention <days> <limit> <folder>",
// "stop <what>" (at Stop) and "end <what>" (when destroyed, that is waited for).
class FakeWorkerFactory : public WorkerFactory {
 public:
  class FakeWorker : public Worker {
   public:
    FakeWorker(FakeWorkerFactory& factory, std::string what)
        : factory_(factory), what_(std::move(what)) {}
    ~FakeWorker() override { factory_.Note("end " + what_); }
    void Stop() override { factory_.Note("stop " + what_); }

   private:
    FakeWorkerFactory& factory_;
    std::string what_;
  };

  std::unique_ptr<Worker> StartCallAccounting(const std::string& tariffFolder) override {
    Note("start wintariff " + tariffFolder);
    return std::make_unique<FakeWorker>(*this, "wintariff");
  }
  std::unique_ptr<Worker> StartCti() override {
    Note("start cti");
    return std::make_unique<FakeWorker>(*this, "cti");
  }
  std::unique_ptr<Worker> StartRetention(const RetentionValues& v) override {
    Note("start retention " + std::to_string(v.keepDays) + " " + std::to_string(v.sizeLimit) + " " +
         v.recFolder);
    return std::make_unique<FakeWorker>(*this, "retention");
  }

  void Note(const std::string& line) {
    std::lock_guard lock(mu_);
    journal_.push_back(line);
  }
  // What happened since the last call.
  std::vector<std::string> Take() {
    std::lock_guard lock(mu_);
    return std::exchange(journal_, {});
  }

 private:
  std::mutex mu_;
  std::vector<std::string> journal_;
};

// Hands the starts to a factory that outlives the owner of this one.
class ForwardingFactory : public WorkerFactory {
 public:
  explicit ForwardingFactory(WorkerFactory& to) : to_(to) {}
  std::unique_ptr<Worker> StartCallAccounting(const std::string& folder) override {
    return to_.StartCallAccounting(folder);
  }
  std::unique_ptr<Worker> StartCti() override { return to_.StartCti(); }
  std::unique_ptr<Worker> StartRetention(const RetentionValues& v) override {
    return to_.StartRetention(v);
  }

 private:
  WorkerFactory& to_;
};

}  // namespace sn::manager::test
