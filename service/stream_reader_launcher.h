#pragma once
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/clock.h"
#include "service/present_serials.h"
#include "service/reader_launcher.h"
#include "service/usb_power_cycle.h"

namespace sn::service {

// Starts the family's stream reader for the discovery, each on its own thread, and gives it
// the present-device list, the USB power cycle and the discovery's "ended" word.
class StreamReaderLauncher : public ReaderLauncher {
 public:
  StreamReaderLauncher(std::string managerDir, const PresentSerials& present,
                       UsbPowerCycle& powerCycle, Clock& clock = SystemClock());
  // Stops every running reader (its open recordings are handed over) and waits for it.
  ~StreamReaderLauncher() override;

  bool StartReader(Family family, const std::string& serial, std::unique_ptr<RecorderPort> port,
                   std::function<void()> ended) override;

 private:
  class Host;
  struct Running {
    std::shared_ptr<Host> host;
    std::jthread thread;
  };
  void ReapEnded();

  std::string managerDir_;
  const PresentSerials& present_;
  UsbPowerCycle& powerCycle_;
  Clock& clock_;
  std::mutex mu_;
  std::list<Running> running_;
};

}  // namespace sn::service
