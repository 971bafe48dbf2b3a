#include "common/protocol/command_field.h"

#include <stdexcept>
#include <string>

#include "common/protocol/fixed_width_field.h"

namespace sn {

void SendCommandField(TcpStream& connection, char letter) {
  if (letter < 'a' || letter > 'z')
    throw std::invalid_argument(std::string("command letter out of range: ") + letter);
  const char field[kCommandFieldWidth] = {letter, '\0'};
  connection.WriteAll(field, sizeof field);
}

char ReceiveCommandField(TcpStream& connection) {
  const std::string text = ReceiveField(connection, kCommandFieldWidth);
  return text.empty() ? '\0' : text[0];
}

}  // namespace sn
