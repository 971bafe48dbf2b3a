#include "service/family_readers.h"

#include <memory>

#include "service/reader_host.h"
#include "service/va_reader.h"
#include "service/vb_reader.h"
#include "service/vc_reader.h"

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

template <typename Reader>
ReaderBody BodyOf(std::shared_ptr<DiscoveryReaderHost> host) {
  return [host](ReaderRun run, std::stop_token stop) {
    Reader reader(
        ReaderConfig{run.managerDir, run.serial, std::move(run.port), run.clock, host.get()});
    reader.Run(stop);
  };
}

}  // namespace

ReaderBodies FamilyReaders(const PresentSerials& present, UsbPowerCycle& powerCycle) {
  auto host = std::make_shared<DiscoveryReaderHost>(present, powerCycle);
  ReaderBodies bodies;
  bodies[Family::kVA] = BodyOf<VaReader>(host);
  bodies[Family::kVB] = BodyOf<VbReader>(host);
  bodies[Family::kVC] = BodyOf<VcReader>(host);
  return bodies;
}

}  // namespace sn::service
