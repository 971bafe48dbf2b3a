#pragma once
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>

namespace sn {

// Why a message could not be read. A message is either read whole or not at all: a decoder
// never hands out a half-filled record.
struct DecodeError {
  enum class Kind {
    kShort,      // the bytes ran out (buffer end, peer closed, time-out) before the message did
    kMalformed,  // a field holds what its layout does not allow (a number that is none, a bad mark)
    kTooLarge,   // a count or length exceeds what its layout allows or what can still follow
  };
  Kind kind = Kind::kMalformed;
  std::string what;
};

// Thrown inside the field reader; Decode turns it into a DecodeError result.
class ProtocolError : public std::runtime_error {
 public:
  ProtocolError(DecodeError::Kind kind, const std::string& what)
      : std::runtime_error(what), kind_(kind) {}
  DecodeError::Kind kind() const { return kind_; }

 private:
  DecodeError::Kind kind_;
};

// A decoded message or the reason there is none.
template <class T>
class Decoded {
 public:
  Decoded(T value) : state_(std::move(value)) {}
  Decoded(DecodeError error) : state_(std::move(error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  // The message; throws ProtocolError when there is none.
  const T& value() const& {
    Check();
    return std::get<0>(state_);
  }
  T& value() & {
    Check();
    return std::get<0>(state_);
  }
  T&& value() && {
    Check();
    return std::get<0>(std::move(state_));
  }
  const T* operator->() const { return &value(); }
  const T& operator*() const { return value(); }

  // Only when !ok().
  const DecodeError& error() const { return std::get<1>(state_); }

 private:
  void Check() const {
    if (!ok()) throw ProtocolError(error().kind, error().what);
  }
  std::variant<T, DecodeError> state_;
};

}  // namespace sn
