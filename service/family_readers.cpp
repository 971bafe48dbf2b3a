#include "service/family_readers.h"

#include <memory>

#include "service/reader_host.h"
#include "service/va_reader.h"

namespace sn::service {
namespace {

// The discovery's side as the readers see it. The launcher tells the discovery that a reader
// has ended once its thread is through (hand-overs included), so the word of the reader
// itself is not needed here.
class DiscoveryReaderHost : public ReaderHost {
 public:
  DiscoveryReaderHost(const PresentSerials& present, UsbPowerCycle& powerCycle)
      : present_(present), powerCycle_(powerCycle) {}

  Presence LookUpPresent(const std::string& serial) override {
    const std::optional<bool> found = present_.Contains(serial);
    if (!found) return Presence::kUnknown;
    return *found ? Presence::kPresent : Presence::kAbsent;
  }
  void SetUsbPortState(const std::string& serial, bool enable) override {
    powerCycle_.SetUsbPortState(serial, enable);
  }

 private:
  const PresentSerials& present_;
  UsbPowerCycle& powerCycle_;
};

}  // namespace

ReaderBodies FamilyReaders(const PresentSerials& present, UsbPowerCycle& powerCycle) {
  auto host = std::make_shared<DiscoveryReaderHost>(present, powerCycle);
  ReaderBodies bodies;
  bodies[Family::kVA] = [host](ReaderRun run, std::stop_token stop) {
    VaReader reader(
        ReaderConfig{run.managerDir, run.serial, std::move(run.port), run.clock, host.get()});
    reader.Run(stop);
  };
  return bodies;
}

}  // namespace sn::service
