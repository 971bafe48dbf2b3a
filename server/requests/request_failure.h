#pragma once
#include <stdexcept>
#include <string>

#include "common/protocol/decode_result.h"

namespace sn::server {

// How a handler reports that its request is refused or has failed: thrown with the reason,
// caught and logged by the dispatcher alone. The reason never holds a password. What was
// answered before stays answered; nothing more is sent.
class RequestFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Ends a request whose fields could not be read, with the reader's reason.
template <class T>
void ThrowUnlessRead(const Decoded<T>& fields) {
  if (!fields) throw RequestFailure("запрос не прочитан: " + fields.error().what);
}

}  // namespace sn::server
