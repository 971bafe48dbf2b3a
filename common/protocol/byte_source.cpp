#include "common/protocol/byte_source.h"

#include <cstring>
#include <string>

#include "common/protocol/decode_result.h"

namespace sn {

void BufferSource::Require(size_t n) const {
  if (n > Remaining())
    throw ProtocolError(DecodeError::Kind::kShort,
                        "message ends after " + std::to_string(bytes_.size()) + " bytes");
}

void BufferSource::Read(std::span<char> out) {
  Require(out.size());
  std::memcpy(out.data(), bytes_.data() + position_, out.size());
  position_ += out.size();
}

void StreamSource::Require(size_t n) const {
  if (n > Remaining())
    throw ProtocolError(DecodeError::Kind::kTooLarge,
                        "message longer than " + std::to_string(limit_) + " bytes");
}

void StreamSource::Read(std::span<char> out) {
  Require(out.size());
  try {
    stream_.ReadExactly(out.data(), out.size());
  } catch (const TcpError& e) {
    throw ProtocolError(DecodeError::Kind::kShort, std::string("connection: ") + e.what());
  }
  consumed_ += out.size();
}

}  // namespace sn
