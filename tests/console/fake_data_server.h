#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace sn::test {

// A data server for console tests on 127.0.0.1 (a port the system chooses): every connection
// is one request; the server reads its command field and its fields, records the bytes, and
// answers what the script holds for its letter. Console issues script their own letters.
class FakeDataServer {
 public:
  struct Script {
    // Bytes after the command field; nullopt reads until the console closes (the requests
    // that get no answer and have no fixed size).
    std::optional<size_t> requestBytes;
    std::string reply;    // written once the request is read
    bool silent = false;  // never answers; holds the connection until the server stops
  };
  struct Request {
    char letter = 0;
    std::string bytes;  // the whole request as received, command field included
  };

  FakeDataServer();
  ~FakeDataServer();
  FakeDataServer(const FakeDataServer&) = delete;
  FakeDataServer& operator=(const FakeDataServer&) = delete;

  uint16_t port() const { return port_; }

  void On(char letter, Script script);
  // Answers `reply` to the letter; its request size from DefaultRequestBytes.
  void Reply(char letter, std::string reply);
  // Reads the letter's request and never answers.
  void Silent(char letter);

  std::vector<Request> Requests() const;
  std::vector<Request> RequestsOf(char letter) const;
  // Waits until `count` requests of the letter have been read whole.
  bool WaitForRequests(char letter, size_t count,
                       std::chrono::milliseconds bound = std::chrono::seconds(10)) const;

  // Closes the listener and every held connection; the destructor calls it.
  void Stop();

 private:
  void AcceptLoop();
  void Serve(int fd);

  int listener_ = -1;
  int wake_[2] = {-1, -1};
  uint16_t port_ = 0;
  std::thread acceptor_;
  mutable std::mutex mu_;
  mutable std::condition_variable changed_;
  std::map<char, Script> scripts_;
  std::vector<Request> requests_;
  std::vector<std::thread> workers_;
  std::vector<int> open_;
  bool stopping_ = false;
};

// The fixed size of a console request's fields after its command field, for the letters
// whose layout has one; nullopt for the others.
std::optional<size_t> DefaultRequestBytes(char letter);

}  // namespace sn::test
