#include "console/push_listener.h"

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <future>

#include "common/protocol/command_field.h"
#include "console/calls/new_call_push.h"

namespace sn::console {
namespace {

NewCallRecordPush NewCall(std::string line = "Линия 1",
                          std::string dateTime = "05.01.2026 10 11 12",
                          std::string extensions = "101", int part = 0) {
  NewCallRecordPush p;
  p.serial = "VA0000001";
  p.channel = "1";
  p.lineName = std::move(line);
  p.dateTime = std::move(dateTime);
  p.duration = "00 01 05";
  p.number = "5550101";
  p.extensions = std::move(extensions);
  p.callerId = "";
  p.partIndex = part;
  return p;
}

// Sends one push the way the data server does and returns the answer's first byte, or
// nothing when the connection closed without one.
std::optional<char> Push(uint16_t port, const std::string& bytes) {
  TcpStream s = TcpStream::Connect("127.0.0.1", port, std::chrono::milliseconds(2000));
  s.SetReadTimeout(std::chrono::milliseconds(5000));
  s.WriteAll(bytes.data(), bytes.size());
  char ack = 0;
  try {
    s.ReadExactly(&ack, 1);
  } catch (const TcpError&) {
    return std::nullopt;
  }
  return ack;
}

TEST(PushListener, TheAckComesBeforeTheEventIsApplied) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<NewCallRecordPush> applied;
  auto dispatch = std::make_shared<PushDispatch>();
  dispatch->AddAcknowledged<NewCallRecordPush>([&](NewCallRecordPush p) {
    released.wait();  // the GUI thread is busy
    applied.set_value(std::move(p));
  });
  PushListener listener({}, dispatch);
  listener.Start();

  EXPECT_EQ(Push(listener.port(), EncodeMessage(NewCall())), '1');
  release.set_value();
  EXPECT_EQ(applied.get_future().get(), NewCall());
}

TEST(PushListener, CutOffUnknownAndForeignPushesGetNoAck) {
  int applied = 0;
  auto dispatch = std::make_shared<PushDispatch>();
  dispatch->AddAcknowledged<NewCallRecordPush>([&](NewCallRecordPush) { ++applied; });
  PushListener listener({}, dispatch);
  listener.Start();
  const std::string whole = EncodeMessage(NewCall());
  {
    // Cut off: the sender closes its side early.
    TcpStream s = TcpStream::Connect("127.0.0.1", listener.port(), std::chrono::milliseconds(2000));
    s.WriteAll(whole.data(), 40);
    shutdown(s.fd(), SHUT_WR);
    s.SetReadTimeout(std::chrono::milliseconds(5000));
    char ack;
    EXPECT_THROW(s.ReadExactly(&ack, 1), TcpError);
  }
  EXPECT_EQ(Push(listener.port(), std::string("j\0", 2)), std::nullopt);
  EXPECT_EQ(Push(listener.port(), std::string("q\0", 2)), std::nullopt);

  PushListener::Options foreign;
  foreign.peerAllowed = [](const std::string&) { return false; };
  PushListener guarded(foreign, dispatch);
  guarded.Start();
  EXPECT_EQ(Push(guarded.port(), whole), std::nullopt);
  EXPECT_EQ(applied, 0);
}

TEST(NewCallPush, TheCallAsTheListShowsItAndItsMatchAgainstTheQuery) {
  const PushedCall call = PushedCallOf(NewCall());
  EXPECT_EQ(call.row.cells[kColDate], "05.01.2026");
  EXPECT_EQ(call.row.cells[kColTime], "10:11:12");
  EXPECT_EQ(call.row.cells[kColDuration], "00:01:05");
  EXPECT_EQ(call.row.cells[kColComment], "");
  EXPECT_EQ(call.recordKey, 20260105101112);

  QueryState day;
  day.from = 20260105000000;
  day.to = 20260105235959;
  struct Case {
    const char* name;
    NewCallRecordPush push;
    bool byLines;
    const char* lines;
    bool byExt;
    const char* exts;
    bool match;
  };
  const Case cases[] = {
      {"inside the period", NewCall(), false, "", false, "", true},
      {"end included", NewCall("Линия 1", "05.01.2026 23 59 59"), false, "", false, "", true},
      {"after the period", NewCall("Линия 1", "06.01.2026 00 00 00"), false, "", false, "", false},
      {"line listed", NewCall("Л1"), true, "Л2;Л1", false, "", true},
      {"line not listed", NewCall("Л1"), true, "Л2", false, "", false},
      {"one extension listed", NewCall("L", "05.01.2026 10 11 12", "100,101"), false, "", true,
       "101", true},
      {"extension range", NewCall(), false, "", true, "100-105", true},
      {"no extension listed", NewCall(), false, "", true, "200", false},
      {"part 2 takes its own extension", NewCall("L", "05.01.2026 10 11 12", "100,101", 2), false,
       "", true, "101", true},
      {"part 1 ignores the others", NewCall("L", "05.01.2026 10 11 12", "100,101", 1), false, "",
       true, "101", false},
      {"malformed date", NewCall("L", "garbage"), false, "", false, "", false},
  };
  for (const Case& c : cases) {
    QueryState q = day;
    q.byLines = c.byLines;
    q.linesText = c.lines;
    q.byExtensions = c.byExt;
    q.extensionsText = c.exts;
    EXPECT_EQ(PushedCallMatches(PushedCallOf(c.push), q), c.match) << c.name;
  }

  CallList list;
  list.Replace({call.row});
  EXPECT_TRUE(AlreadyShown(list, PushedCallOf(NewCall()).row));
  EXPECT_FALSE(AlreadyShown(list, PushedCallOf(NewCall("Линия 2")).row));
}

}  // namespace
}  // namespace sn::console
