#include "console/devices/line_model.h"

#include <gtest/gtest.h>

#include "common/protocol/call_requests.h"
#include "common/text/text_codec.h"
#include "console/server_requests.h"
#include "console/session/login_exchange.h"
#include "fake_data_server.h"
#include "login_reply_fixture.h"

namespace sn::console {
namespace {

using test::FakeDataServer;
using test::Field;

const std::string kVa = "SNRV0001A000001";
const std::string kVa2 = "SNRV0001A000002";
const std::string kVb = "SNRV0001B000002";
const std::string kVc = "SNRV0001C000003";

// A session whose recorders arrived as "h" pushes, in the order given, all connected.
Session SessionWith(std::initializer_list<std::string> serials) {
  Session s;
  for (const std::string& serial : serials) ApplyDeviceStatus(s, serial, true, 100, true);
  return s;
}

TEST(LineModel, VcChannelsAreRowAndChannelAndTheListenLineMapsBack) {
  struct Case {
    std::string serial, channel;
    int port;
  };
  // "XY" is row X, channel Y: port (X - 1) * 2 + Y; the others take the channel as it is.
  for (const Case& c :
       {Case{kVc, "11", 1}, Case{kVc, "12", 2}, Case{kVc, "31", 5}, Case{kVc, "32", 6},
        Case{kVc, "42", 8}, Case{kVa, "17", 17}, Case{kVb, "3", 3}, Case{kVa, "x", 0}}) {
    EXPECT_EQ(PortOfChannel(c.serial, c.channel), c.port) << c.serial << " " << c.channel;
    if (c.port > 0) {
      EXPECT_EQ(ListenLineOf(c.serial, c.port), c.channel);
    }
  }
}

TEST(LineModel, ARecorderFirstSeenInAStatusPushGetsItsPanelAndRows) {
  Session s;
  DeviceStatusPush push;
  push.vb.push_back({kVb, true, 90, ""});
  push.va.push_back({kVa, false, 80, "-"});
  ApplyDeviceStatusPush(s, push);
  EXPECT_TRUE(s.hasLines);
  ASSERT_EQ(s.lineSerials.size(), 34u);
  ASSERT_EQ(s.devicePanels.size(), 2u);
  EXPECT_EQ(s.devicePanels[0].serial, kVb);
  EXPECT_EQ(s.devicePanels[1].serial, kVa);
  EXPECT_EQ(s.lineRows[0].port, 1);
  EXPECT_EQ(s.lineRows[33].port, 30);
  EXPECT_EQ(s.lineDialModes[0], 1);  // VB rows start as tone
  EXPECT_EQ(s.lineDialModes[4], 0);
  EXPECT_EQ(s.connectedLines, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(s.deviceSerials, (std::vector<std::string>{kVb, kVa}));

  // The next push updates the existing panel; nothing new is added.
  DeviceStatusPush again;
  again.va.push_back({kVa, true, 70, "+"});
  ApplyDeviceStatusPush(s, again);
  EXPECT_EQ(s.lineSerials.size(), 34u);
  EXPECT_TRUE(s.devicePanels[1].connected);
  EXPECT_TRUE(s.devicePanels[1].synchronised);
  EXPECT_EQ(s.devicePanels[1].quality, 70);
  EXPECT_EQ(s.connectedLines.size(), 34u);

  // An empty push changes nothing, hasLines included.
  Session empty;
  ApplyDeviceStatusPush(empty, DeviceStatusPush{});
  EXPECT_FALSE(empty.hasLines);
}

TEST(LineModel, CallInfoBeforeItsRecordingStartIsPlacedOnceTheStartArrives) {
  Session s = SessionWith({kVa, kVc});
  s.lineRows[2].name = "Trunk3";
  s.lineRows[30].name = "101";  // a VC line is named by its extension
  s.currentTexts.clear();

  const LineCallInfoPush trunk{"Trunk3", "", "205", true};
  EXPECT_FALSE(ApplyLineCallInfo(s, trunk));  // "c" first: not yet recording
  EXPECT_TRUE(ApplyRecordingStarted(s, {kVa, "3"}));
  ASSERT_TRUE(ApplyLineCallInfo(s, trunk));
  EXPECT_EQ(s.lineRows[2].extension, "205");
  EXPECT_EQ(s.lineRows[2].numberText, s.Text(22) + " ...");

  EXPECT_TRUE(ApplyRecordingStarted(s, {kVc, "11"}));
  ASSERT_TRUE(ApplyLineCallInfo(s, {"any", "", "101", false}));
  EXPECT_EQ(s.lineRows[30].numberText, s.Text(21) + " ");

  // Two starts and one finish leave the line recording; the finish clears the call.
  EXPECT_TRUE(ApplyRecordingStarted(s, {kVa, "3"}));
  EXPECT_TRUE(ApplyRecordingFinished(s, {kVa, "3"}));
  EXPECT_EQ(std::count(s.recordingLines.begin(), s.recordingLines.end(), 2), 1);
  EXPECT_TRUE(s.lineRows[2].extension.empty());
  EXPECT_FALSE(ApplyRecordingStarted(s, {kVb, "1"}));  // no such line: nothing changes
}

TEST(LineModel, DialModeEntriesFollowTheLanguageButTheRequestSaysTOrP) {
  struct Case {
    std::string entry, tone, pulse;
    std::optional<int> mode;
  };
  for (const Case& c : {Case{"t", "T", "P", 1}, Case{" p ", "T", "P", 2}, Case{"x", "T", "P", {}},
                        Case{"", "T", "P", {}}, Case{"и", "Т", "И", 2}, Case{"т", "Т", "И", 1},
                        Case{"T", "T", "T", 2}}) {
    EXPECT_EQ(DialModeOf(c.entry, c.tone, c.pulse), c.mode) << c.entry;
  }
  Session s = SessionWith({kVb});
  s.lineDialModes[1] = 2;
  const SetDialModeRequest pulse = DialModeRequestOf(s, 1);
  EXPECT_EQ(pulse.mode, "P");
  EXPECT_EQ(pulse.port, 2);
  s.lineDialModes[1] = 1;
  EXPECT_EQ(DialModeRequestOf(s, 1).mode, "T");
}

TEST(LineModel, IdlePatternBoxesAreBytesOrTheyAreRefused) {
  struct Case {
    std::string a, b;
    bool ok;
  };
  for (const Case& c : {Case{"255", "0", true}, Case{" 7", "8 ", true}, Case{"300", "12", false},
                        Case{"256", "1", false}, Case{"", "1", false}, Case{"-1", "5", false},
                        Case{"1x", "5", false}}) {
    auto m = IdlePatternRequestOf(kVa, c.a, c.b);
    EXPECT_EQ(m.has_value(), c.ok) << c.a << "/" << c.b;
  }
}

TEST(LineModel, RemovalRenumbersTheRowsBelowAndStopsListeningToTheRemovedOne) {
  struct Case {
    int listenRow;
    int listenAfter;
    bool stops;
  };
  // VA rows 0..29, VB rows 30..33, VC rows 34..41; the VB recorder goes.
  for (const Case& c :
       {Case{35, 31, false}, Case{31, -1, true}, Case{5, 5, false}, Case{-1, -1, false}}) {
    Session s = SessionWith({kVa, kVb, kVc});
    s.recordingLines = {2, 31, 34, 41};
    s.listenRow = c.listenRow;
    s.hasLines = true;
    EXPECT_EQ(RemoveRecorder(s, kVb), c.stops);
    EXPECT_EQ(s.listenRow, c.listenAfter);
    EXPECT_EQ(s.lineSerials.size(), 38u);
    EXPECT_EQ(s.lineSerials[30], kVc);
    EXPECT_EQ(s.lineRows[30].port, 1);
    EXPECT_EQ(s.recordingLines, (std::vector<int>{2, 30, 37}));
    EXPECT_EQ(s.connectedLines.size(), 38u);
    EXPECT_EQ(s.connectedLines.back(), 37);
    EXPECT_EQ(s.deviceSerials, (std::vector<std::string>{kVa, kVc}));
    EXPECT_EQ(s.devicePanels.size(), 2u);
    EXPECT_TRUE(s.hasLines);
  }
  Session only = SessionWith({kVb});
  only.hasLines = true;
  RemoveRecorder(only, kVb);
  EXPECT_TRUE(only.lineSerials.empty());
  EXPECT_FALSE(only.hasLines);
}

TEST(LineModel, ARecorderWhoseLinesComeInTwoRunsHasOnePanelAndGoesWhole) {
  // The login reply lists VB lines, a VC line, then two more VB lines.
  LoginReply reply;
  reply.accepted = true;
  for (const std::string* serial : {&kVb, &kVb, &kVc, &kVb, &kVb}) {
    LineStatusRecord line;
    line.connected = true;
    line.serial = *serial;
    reply.lines.push_back(line);
  }
  Session s;
  FillSession(reply, LoginInput{}, s);
  ASSERT_EQ(s.devicePanels.size(), 2u);
  EXPECT_EQ(s.devicePanels[0].serial, kVb);
  EXPECT_EQ(s.devicePanels[1].serial, kVc);
  std::vector<int> ports;
  for (const LineRow& row : s.lineRows) ports.push_back(row.port);
  EXPECT_EQ(ports, (std::vector<int>{1, 2, 1, 3, 4}));

  s.recordingLines = {2, 4};
  s.listenRow = 4;
  EXPECT_TRUE(RemoveRecorder(s, kVb));
  EXPECT_EQ(s.lineSerials, std::vector<std::string>{kVc});
  EXPECT_EQ(s.lineRows.size(), 1u);
  EXPECT_EQ(s.lineDialModes.size(), 1u);
  EXPECT_EQ(s.recordingLines, std::vector<int>{0});
  EXPECT_EQ(s.connectedLines, std::vector<int>{0});
  EXPECT_EQ(s.listenRow, -1);
  ASSERT_EQ(s.devicePanels.size(), 1u);
  EXPECT_EQ(s.devicePanels[0].serial, kVc);
}

TEST(LineModel, DuplicateNamesSendNothing) {
  Session s = SessionWith({kVb, kVa});
  s.lineRows[0].name = "A";
  s.lineRows[10].name = " A ";
  EXPECT_FALSE(RenameRequestOf(s).has_value());
  s.lineRows[10].name = "B";
  EXPECT_TRUE(RenameRequestOf(s).has_value());  // the many empty names are no duplicates
}

// The requests as the fake data server receives them, byte for byte.
class LineRequests : public ::testing::Test {
 protected:
  ServerAddress Address() const { return {"127.0.0.1", server.port()}; }
  FakeDataServer server;
};

TEST_F(LineRequests, RenameCarriesTheBlocksVcVaVbWithNamesIn1251) {
  server.Silent('o');
  Session s = SessionWith({kVa, kVa2, kVb});
  const std::string sixteen = "ABCDEFGHIJKLMNOP";
  s.lineRows[0].name = sixteen;
  s.lineRows[60].name = "Линия 1";
  auto m = RenameRequestOf(s);
  ASSERT_TRUE(m.has_value());
  SendRequest(Address(), *m);
  ASSERT_TRUE(server.WaitForRequests('o', 1));
  std::string want =
      std::string("o\0", 2) + Field("0", 10) + Field("2", 10) + Field(kVa, 30) + Field(kVa2, 30);
  want += Field(sixteen, 30);
  for (int i = 1; i < 60; ++i) want += Field("", 30);
  want += Field("1", 10) + Field(kVb, 30) + Field("Линия 1", 30);
  for (int i = 1; i < 4; ++i) want += Field("", 30);
  EXPECT_EQ(server.RequestsOf('o')[0].bytes, want);
  EXPECT_NE(want.find(Utf8ToCp1251("Линия 1")), std::string::npos);
}

TEST_F(LineRequests, DialModeIdleRemoveListenAndLearnMatchTheirLayouts) {
  server.Silent('c');
  server.Silent('k');
  server.Silent('q');
  server.Silent('l');
  server.Reply('p', Field("256", 3) + Field("256", 3));
  server.Reply('s', Field("1", 1));
  Session s = SessionWith({kVb, kVc});
  s.lineDialModes[3] = 2;
  SendRequest(Address(), DialModeRequestOf(s, 3));
  SendRequest(Address(), *IdlePatternRequestOf(kVa, " 7", "8 "));
  SendRequest(Address(), RemoveDeviceRequest{kVb});
  SendRequest(Address(), ListenRequestOf(s, 4 + 5));  // VC port 6: row 3, channel 2
  const auto learned = AskServer<LearnIdlePatternReply>(Address(), LearnIdlePatternRequest{kVa});
  EXPECT_EQ(learned.idleA, 256);  // nothing learned: text 132 and the boxes unchanged
  AskServer<StopListenReply>(Address(), StopListenRequest{});
  for (char letter : {'c', 'k', 'q', 'l', 'p', 's'}) ASSERT_TRUE(server.WaitForRequests(letter, 1));
  EXPECT_EQ(server.RequestsOf('c')[0].bytes,
            std::string("c\0", 2) + Field(kVb, 30) + Field("4", 2) + Field("P", 1));
  EXPECT_EQ(server.RequestsOf('k')[0].bytes,
            std::string("k\0", 2) + Field(kVa, 30) + Field("7 8", 10));
  EXPECT_EQ(server.RequestsOf('q')[0].bytes, std::string("q\0", 2) + Field(kVb, 30));
  EXPECT_EQ(server.RequestsOf('l')[0].bytes, std::string("l\0", 2) + Field(kVc + "32", 30));
  EXPECT_EQ(server.RequestsOf('p')[0].bytes, std::string("p\0", 2) + Field(kVa, 30));
  EXPECT_EQ(server.RequestsOf('s')[0].bytes, std::string("s\0", 2));
}

}  // namespace
}  // namespace sn::console
