#pragma once
#include <chrono>
#include <functional>

#include "common/protocol/byte_source.h"

namespace sn::console {

// A connection whose sender may be silent for long between two parts of its message (a store
// scan walking days of files without a match). It is read without a time-out for as long as
// `awaited` says the message is still wanted; only a silence over `silenceLimit` ends it.
class PatientSource : public ByteSource {
 public:
  struct Options {
    std::function<bool()> awaited;  // empty: always
    std::chrono::milliseconds silenceLimit{600000};
    std::chrono::milliseconds slice{500};  // how often `awaited` is asked while nothing comes
  };

  PatientSource(TcpStream& stream, Options options);
  void Read(std::span<char> out) override;
  size_t Remaining() const override { return inner_.Remaining(); }
  void Require(size_t n) const override { inner_.Require(n); }

 private:
  TcpStream& stream_;
  Options options_;
  StreamSource inner_;
};

}  // namespace sn::console
