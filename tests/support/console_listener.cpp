#include "support/console_listener.h"

#include "common/protocol/command_field.h"
#include "common/protocol/live_and_watchdog.h"
#include "common/protocol/message_codec.h"
#include "common/protocol/pushes.h"

namespace sn::test {
namespace {

TcpServer::Options On(const std::string& address, uint16_t port) {
  TcpServer::Options o;
  o.address = address;
  o.port = port;
  o.readTimeout = std::chrono::milliseconds(20000);
  o.maxPerPeer = 64;
  o.deadline = std::chrono::milliseconds(120000);
  return o;
}

// The bytes of a push of fixed size as they came.
template <class M>
std::string Fields(TcpStream& c) {
  std::string bytes(Encode(M{}).size(), '\0');
  c.ReadExactly(bytes.data(), bytes.size());
  return bytes;
}

// "h" has counts: read by its layout, kept as its encoding (no blanks to lose in it).
std::string StatusFields(TcpStream& c) {
  const Decoded<DeviceStatusPush> m = Receive<DeviceStatusPush>(c);
  if (!m.ok()) throw TcpError(TcpError::Kind::kClosed, "malformed push");
  return Encode(m.value());
}

}  // namespace

ConsoleListener::ConsoleListener(const std::string& address, uint16_t port)
    : server_(On(address, port), [this](TcpStream& c) { Serve(c); }) {
  server_.Start();
}

ConsoleListener::~ConsoleListener() {
  server_.Stop();
}

void ConsoleListener::Serve(TcpStream& c) {
  const char letter = ReceiveCommandField(c);
  if (letter == kLiveAudioPushLetter) {
    {
      std::lock_guard lock(mu_);
      ++audioConnections_;
      ++openAudio_;
    }
    try {
      for (;;) {
        char chunk[1000];
        c.ReadExactly(chunk, sizeof chunk);
        std::lock_guard lock(mu_);
        audio_.append(chunk, sizeof chunk);
      }
    } catch (const TcpError&) {
    }
    std::lock_guard lock(mu_);
    --openAudio_;
    return;
  }
  std::string fields;
  switch (letter) {
    case RecordingStartedPush::kLetter:
    case RecordingFinishedPush::kLetter:
      fields = Fields<RecordingEventPush>(c);
      break;
    case NewCallRecordPush::kLetter:
      fields = Fields<NewCallRecordPush>(c);
      break;
    case DeviceStatusPush::kLetter:
      fields = StatusFields(c);
      break;
    case LineCallInfoPush::kLetter:
      fields = Fields<LineCallInfoPush>(c);
      break;
    default:
      return;
  }
  {
    std::lock_guard lock(mu_);
    pushes_.push_back({letter, fields});
  }
  c.WriteAll("1", 1);
}

std::vector<ConsoleListener::Push> ConsoleListener::Pushes() {
  std::lock_guard lock(mu_);
  return pushes_;
}

std::vector<std::string> ConsoleListener::FieldsOf(char letter) {
  std::lock_guard lock(mu_);
  std::vector<std::string> out;
  for (const Push& p : pushes_)
    if (p.letter == letter) out.push_back(p.fields);
  return out;
}

std::string ConsoleListener::Audio() {
  std::lock_guard lock(mu_);
  return audio_;
}

int ConsoleListener::audioConnections() {
  std::lock_guard lock(mu_);
  return audioConnections_;
}

int ConsoleListener::openAudio() {
  std::lock_guard lock(mu_);
  return openAudio_;
}

}  // namespace sn::test
