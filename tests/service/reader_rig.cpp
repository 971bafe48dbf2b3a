#include "reader_rig.h"

#include "service/va_reader.h"
#include "service/vb_reader.h"
#include "service/vc_reader.h"

namespace sn::test {

template <class R>
struct ReaderRig::ReaderOf : ReaderRig::AnyReader {
  explicit ReaderOf(service::ReaderConfig config) : reader(std::move(config)) {}
  void Run(std::stop_token stop) override { reader.Run(stop); }
  R reader;
};

void ReaderRig::RunOn(FakeRecorderPort::Source source, std::stop_source* stop) {
  // The clock moves at the family's byte rate: VA 512, VB about 32, VC 192 bytes per ms.
  const size_t bytesPerMs = family == Family::kVA ? 512 : family == Family::kVB ? 32 : 192;
  auto fake = std::make_unique<FakeRecorderPort>(std::move(source), clock, bytesPerMs);
  port = fake.get();
  service::ReaderConfig config{dir.path(), serial, std::move(fake), &clock, &host};
  switch (family) {
    case Family::kVA:
      reader_ = std::make_unique<ReaderOf<service::VaReader>>(std::move(config));
      break;
    case Family::kVB:
      reader_ = std::make_unique<ReaderOf<service::VbReader>>(std::move(config));
      break;
    case Family::kVC:
      reader_ = std::make_unique<ReaderOf<service::VcReader>>(std::move(config));
      break;
  }
  reader_->Run(stop ? stop->get_token() : std::stop_token{});
}

}  // namespace sn::test
