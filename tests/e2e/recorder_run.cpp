#include "recorder_run.h"

#include <memory>

#include "service/fake_recorder_port.h"
#include "service/reader_host.h"
#include "service/va_reader.h"
#include "service/vb_reader.h"
#include "tools/call_script.h"
#include "tools/stream_generator.h"

namespace sn::e2e {
namespace {

// The recorder is gone once its stream has ended: the reader then ends for good.
class UnpluggedHost : public service::ReaderHost {
 public:
  Presence LookUpPresent(const std::string&) override { return Presence::kAbsent; }
  void SetUsbPortState(const std::string&, bool) override {}
};

}  // namespace

std::vector<std::string> PlayRecorderStream(const std::string& managerDir, Family family,
                                            const std::string& serial, const std::string& script,
                                            Clock::Duration startsAfter) {
  std::string error;
  const auto parsed = tools::ParseCallScript(script, managerDir, &error);
  if (!parsed) return {"script: " + error};
  auto generator = tools::MakeStreamGenerator(family, *parsed, {}, &error);
  if (!generator) return {"generator: " + error};

  FakeClock clock;
  clock.Advance(startsAfter);
  UnpluggedHost host;
  auto port = std::make_unique<test::FakeRecorderPort>(
      [&](uint8_t* buffer, size_t length) {
        const size_t n = generator->Read(buffer, length);
        return n ? ReadResult{kReadOk, n} : ReadResult{kReadIoError, 0};
      },
      clock);
  service::ReaderConfig config{managerDir, serial, std::move(port), &clock, &host};
  switch (family) {
    case Family::kVA: {
      service::VaReader reader(std::move(config));
      reader.Run({});
      return {};  // the reader's end waits for its hand-overs
    }
    case Family::kVB: {
      service::VbReader reader(std::move(config));
      reader.Run({});
      return {};
    }
    case Family::kVC:
      break;
  }
  return {"no reader for this family"};
}

}  // namespace sn::e2e
