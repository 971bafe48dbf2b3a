#pragma once
#include <string_view>

#include "common/protocol/field_writer.h"

namespace sn::server {

// Where the fields of an answer on a back-connection go, in order. A failed send throws and
// the answer is abandoned. BackConnection is the real one; tests collect the bytes.
class AnswerChannel {
 public:
  virtual ~AnswerChannel() = default;
  virtual void Send(std::string_view bytes) = 0;
};

// Sends what `fields` holds in one write and empties it.
inline void SendFields(AnswerChannel& channel, FieldWriter& fields) {
  channel.Send(fields.bytes());
  fields.Take();
}

}  // namespace sn::server
