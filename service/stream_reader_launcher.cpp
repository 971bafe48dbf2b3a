#include "service/stream_reader_launcher.h"

#include <atomic>

#include "service/va_reader.h"
#include "service/vb_reader.h"
#include "service/vc_reader.h"

namespace sn::service {

class StreamReaderLauncher::Host : public ReaderHost {
 public:
  Host(const PresentSerials& present, UsbPowerCycle& powerCycle, std::function<void()> ended)
      : present_(present), powerCycle_(powerCycle), ended_(std::move(ended)) {}

  Presence LookUpPresent(const std::string& serial) override {
    const std::optional<bool> found = present_.Contains(serial);
    if (!found) return Presence::kUnknown;
    return *found ? Presence::kPresent : Presence::kAbsent;
  }
  void SetUsbPortState(const std::string& serial, bool enable) override {
    powerCycle_.SetUsbPortState(serial, enable);
  }
  void ReaderEnded(const std::string&) override {
    if (ended_) ended_();
    done_ = true;
  }
  bool done() const { return done_; }

 private:
  const PresentSerials& present_;
  UsbPowerCycle& powerCycle_;
  std::function<void()> ended_;
  std::atomic<bool> done_{false};
};

StreamReaderLauncher::StreamReaderLauncher(std::string managerDir, const PresentSerials& present,
                                           UsbPowerCycle& powerCycle, Clock& clock)
    : managerDir_(std::move(managerDir)),
      present_(present),
      powerCycle_(powerCycle),
      clock_(clock) {}

StreamReaderLauncher::~StreamReaderLauncher() {
  std::lock_guard lock(mu_);
  for (Running& r : running_) r.thread.request_stop();
  running_.clear();  // joins
}

bool StreamReaderLauncher::StartReader(Family family, const std::string& serial,
                                       std::unique_ptr<RecorderPort> port,
                                       std::function<void()> ended) {
  if (!port) return false;
  ReapEnded();
  auto host = std::make_shared<Host>(present_, powerCycle_, std::move(ended));
  ReaderConfig config{managerDir_, serial, std::move(port), &clock_, host.get()};
  std::jthread thread;
  switch (family) {
    case Family::kVA:
      thread = StartReaderThread<VaReader>(std::move(config));
      break;
    case Family::kVB:
      thread = StartReaderThread<VbReader>(std::move(config));
      break;
    case Family::kVC:
      thread = StartReaderThread<VcReader>(std::move(config));
      break;
  }
  std::lock_guard lock(mu_);
  running_.push_back(Running{host, std::move(thread)});
  return true;
}

void StreamReaderLauncher::ReapEnded() {
  std::lock_guard lock(mu_);
  running_.remove_if([](const Running& r) { return r.host->done(); });
}

}  // namespace sn::service
