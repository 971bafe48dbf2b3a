#include "console/calls/patient_source.h"

#include "common/protocol/decode_result.h"

namespace sn::console {

PatientSource::PatientSource(TcpStream& stream, Options options)
    : stream_(stream), options_(std::move(options)), inner_(stream) {
  // Within a field the sender writes at once; the limit bounds a sender that died mid-field.
  stream_.SetReadTimeout(options_.silenceLimit);
}

void PatientSource::Read(std::span<char> out) {
  const auto since = std::chrono::steady_clock::now();
  while (!stream_.WaitReadable(options_.slice)) {
    if (options_.awaited && !options_.awaited())
      throw ProtocolError(DecodeError::Kind::kShort, "the answer is no longer awaited");
    if (std::chrono::steady_clock::now() - since >= options_.silenceLimit)
      throw ProtocolError(DecodeError::Kind::kShort, "the sender has been silent too long");
  }
  inner_.Read(out);
}

}  // namespace sn::console
