#pragma once
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "platform/tcp_server.h"

namespace sn::test {

// A console's listener on one loopback address that understands what the data server sends:
// each push is read by its letter and acknowledged; an "e" connection is read as live audio
// until the server closes it.
class ConsoleListener {
 public:
  struct Push {
    char letter;
    std::string fields;  // what followed the command field
  };

  ConsoleListener(const std::string& address, uint16_t port);
  ~ConsoleListener();

  std::vector<Push> Pushes();
  std::vector<std::string> FieldsOf(char letter);
  // Every byte of every "e" connection, in arrival order.
  std::string Audio();
  int audioConnections();  // "e" connections opened so far
  int openAudio();         // "e" connections not yet closed by the server

 private:
  void Serve(TcpStream& c);

  std::mutex mu_;
  std::vector<Push> pushes_;
  std::string audio_;
  int audioConnections_ = 0;
  int openAudio_ = 0;
  TcpServer server_;
};

}  // namespace sn::test
