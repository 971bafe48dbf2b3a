#pragma once
#include <string>
#include <string_view>

#include "common/protocol/byte_source.h"
#include "common/protocol/decode_result.h"
#include "common/protocol/field_reader.h"
#include "common/protocol/field_writer.h"
#include "platform/tcp_stream.h"

namespace sn {

// Every message type M of the catalogue has, in its header,
//   void WriteFields(FieldWriter&, const M&);   // its fields, without the command field
//   void ReadFields(FieldReader&, M&);          // the same fields, throwing ProtocolError
// and requests and pushes a `static constexpr char kLetter`. These templates are the one way
// to turn them into bytes and back.

// The message's fields (what follows the command field).
template <class M>
std::string Encode(const M& message) {
  FieldWriter writer;
  WriteFields(writer, message);
  return writer.Take();
}

// The whole message as sent: its command field, then its fields.
template <class M>
std::string EncodeMessage(const M& message) {
  FieldWriter writer;
  writer.Command(M::kLetter);
  WriteFields(writer, message);
  return writer.Take();
}

// Reads the message's fields (the command field already read by the dispatcher or listener).
// Either the whole message or the reason; nothing half-read comes out.
template <class M>
Decoded<M> Decode(ByteSource& source) {
  FieldReader reader(source);
  M message{};
  try {
    ReadFields(reader, message);
  } catch (const ProtocolError& e) {
    return DecodeError{e.kind(), e.what()};
  }
  return message;
}

// From bytes that hold exactly the message's fields; bytes left over are kMalformed.
template <class M>
Decoded<M> Decode(std::string_view bytes) {
  BufferSource source(bytes);
  Decoded<M> result = Decode<M>(source);
  if (result.ok() && source.Remaining() != 0)
    return DecodeError{DecodeError::Kind::kMalformed,
                       std::to_string(source.Remaining()) + " bytes after the message"};
  return result;
}

// Reads the fields from a connection.
template <class M>
Decoded<M> Receive(TcpStream& connection, size_t limit = kMaxMessageBytes) {
  StreamSource source(connection, limit);
  return Decode<M>(source);
}

// Writes the whole message (with its command field when it has a letter) in one write.
template <class M>
void Send(TcpStream& connection, const M& message) {
  std::string bytes;
  if constexpr (requires { M::kLetter; })
    bytes = EncodeMessage(message);
  else
    bytes = Encode(message);
  connection.WriteAll(bytes.data(), bytes.size());
}

}  // namespace sn
