#pragma once
#include <cstddef>
#include <span>
#include <string_view>

#include "platform/tcp_stream.h"

namespace sn {

// Where a decoder takes its bytes from: a connection or bytes in memory. Remaining() is an
// upper bound of what may still come, so decoders can refuse a count before they allocate.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Fills `out` whole, or throws ProtocolError (kShort) and the message is lost.
  virtual void Read(std::span<char> out) = 0;
  virtual size_t Remaining() const = 0;
  // Throws the source's ProtocolError when n bytes cannot come: a buffer ends short (kShort),
  // a connection would go past its limit (kTooLarge). Checked before anything is allocated.
  virtual void Require(size_t n) const = 0;
};

// Bytes in memory; Remaining() is exact.
class BufferSource : public ByteSource {
 public:
  explicit BufferSource(std::string_view bytes) : bytes_(bytes) {}
  void Read(std::span<char> out) override;
  size_t Remaining() const override { return bytes_.size() - position_; }
  void Require(size_t n) const override;
  size_t Consumed() const { return position_; }

 private:
  std::string_view bytes_;
  size_t position_ = 0;
};

// Largest message a connection source accepts unless told otherwise: well above the largest
// call query answer a store can produce, small enough that a lying count cannot exhaust memory.
constexpr size_t kMaxMessageBytes = 256u << 20;

// A connection read exactly as the fields come, within the stream's own time-outs. At most
// `limit` bytes are read through it; a time-out or a closed peer reads as a short message.
class StreamSource : public ByteSource {
 public:
  explicit StreamSource(TcpStream& stream, size_t limit = kMaxMessageBytes)
      : stream_(stream), limit_(limit) {}
  void Read(std::span<char> out) override;
  size_t Remaining() const override { return limit_ - consumed_; }
  void Require(size_t n) const override;

 private:
  TcpStream& stream_;
  size_t limit_;
  size_t consumed_ = 0;
};

}  // namespace sn
