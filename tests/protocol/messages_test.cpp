#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "common/protocol/call_requests.h"
#include "common/protocol/device_requests.h"
#include "common/protocol/live_and_watchdog.h"
#include "common/protocol/login_messages.h"
#include "common/protocol/message_codec.h"
#include "common/protocol/pushes.h"
#include "common/protocol/query_results_push.h"
#include "common/protocol/save_settings_request.h"
#include "common/protocol/user_requests.h"
#include "protocol/golden.h"
#include "support/loopback.h"

namespace sn {
namespace {

using test::F;

// One filled sample of every message, with its size on the wire after the command field.
template <class M>
struct Sample {
  M message;
  size_t size;
};

std::vector<RecordKey> Keys(int n) {
  std::vector<RecordKey> keys;
  for (int i = 0; i < n; ++i) keys.push_back({"Линия " + std::to_string(i), "03.02.2026 14 05 09"});
  return keys;
}

const auto kSamples = std::make_tuple(
    Sample<LoginRequest>{{"admin", "пароль"}, 200},
    Sample<ChangePasswordRequest>{{"Оператор", "новый"}, 200},
    Sample<AddUserRequest>{{UserData{"Оператор", "x", "101", "описание", true, false, true, true}},
                           804},
    Sample<DeleteUserRequest>{{"Оператор"}, 100},
    Sample<ChangeUserRequest>{{"Старый", UserData{"Новый", "", "", "d", true, true, false, false}},
                              804},
    Sample<SetDialModeRequest>{{"ZOVRAK_VB100001", 4, "T"}, 33},
    Sample<SetIdlePatternRequest>{{"ZOVRAK_VA100001", 12, 200}, 40},
    Sample<RenameLinesRequest>{
        {RenameBlock{{"ZOVRAK_VC100001"}, std::vector<std::string>(8, "Л")}, RenameBlock{},
         RenameBlock{{"ZOVRAK_VB100001", "ZOVRAK_VB100002"},
                     {"a", "b", "c", "d", "e", "f", "g", "h"}}},
        10 + 30 + 8 * 30 + 10 + 10 + 2 * 30 + 8 * 30},
    Sample<RemoveDeviceRequest>{{"ZOVRAK_VC100001"}, 30},
    Sample<QueryCallsRequest>{
        {"01.01.1899", "00:00:00", "01.01.2099", "23:59:59", "1", "Линия 1;Линия 2", "0", ""},
        1122},
    Sample<DownloadRecordingRequest>{{{"Линия", "03.02.2026 14 05 09"}}, 60},
    Sample<SetCommentRequest>{{"Линия", "03.02.2026", "14:05:09", "перезвонить"}, 190},
    Sample<DeleteRecordsRequest>{{Keys(3)}, 10 + 3 * 60},
    Sample<SetKeepFlagRequest>{{{"Линия", "03.02.2026 14 05 09"}, true}, 61},
    Sample<LearnIdlePatternRequest>{{"ZOVRAK_VA100001"}, 30},
    Sample<LearnIdlePatternReply>{{12, 200}, 6},
    Sample<StatisticsRequest>{{"01.02.2026", "28.02.2026", false}, 61},
    Sample<StatisticsReply>{{{{"101", 1, "00:01:00", 2, "00:02:00", 3, "00:03:00"}}}, 150},
    Sample<ListenRequest>{{"ZOVRAK_VC100001", "31"}, 30}, Sample<StopListenRequest>{{}, 0},
    Sample<StopListenReply>{{}, 1}, Sample<ConsoleLeaveRequest>{{}, 0},
    Sample<WatchdogName>{{"kelmorvat"}, 30}, Sample<WatchdogPassword>{{"pobnilcuvaz"}, 20},
    Sample<WatchdogAnswer>{{"471820365"}, 10}, Sample<PushAck>{{}, 1},
    Sample<DeviceStatusPush>{
        {{{"ZOVRAK_VC100001", true, 100, ""}}, {}, {{"ZOVRAK_VA100001", false, 0, "-"}}},
        10 + 20 + 10 + 10 + 21},
    Sample<LineCallInfoPush>{{"101", "84951234567", "101", true}, 112},
    Sample<RecordingStartedPush>{{{"ZOVRAK_VA100001", "12"}}, 32},
    Sample<RecordingFinishedPush>{{{"ZOVRAK_VC100001", "31"}}, 32},
    Sample<NewCallRecordPush>{{"ZOVRAK_VB100001", "1.", "Приёмная", "03.02.2026 14 05 09",
                               "00 01 30", "84951234567", "101,102", "4951112233", 0},
                              270},
    Sample<QueryResultsPush>{
        {false,
         {},
         {},
         {{"03.02.2026 14:05:09", "Линия", "00:00:10", "1", "101", "2", "", true, 0}}},
        2 + 20 + 338 + 10});

TEST(Messages, EveryMessageRoundTripsAtItsSize) {
  std::apply(
      [](const auto&... sample) {
        (
            [&] {
              const std::string bytes = Encode(sample.message);
              EXPECT_EQ(bytes.size(), sample.size) << typeid(sample.message).name();
              const auto back = Decode<std::decay_t<decltype(sample.message)>>(bytes);
              ASSERT_TRUE(back.ok()) << typeid(sample.message).name() << ": " << back.error().what;
              EXPECT_TRUE(back.value() == sample.message) << typeid(sample.message).name();
            }(),
            ...);
      },
      kSamples);
}

TEST(Messages, EveryTruncatedMessageIsRefused) {
  std::apply(
      [](const auto&... sample) {
        (
            [&] {
              const std::string bytes = Encode(sample.message);
              for (size_t cut = 0; cut < bytes.size(); cut += 7) {
                const auto back = Decode<std::decay_t<decltype(sample.message)>>(
                    std::string_view(bytes).substr(0, cut));
                EXPECT_FALSE(back.ok()) << typeid(sample.message).name() << " cut at " << cut;
              }
            }(),
            ...);
      },
      kSamples);
}

TEST(Messages, GoldenLayouts) {
  EXPECT_EQ(EncodeMessage(SetDialModeRequest{"ZOVRAK_VB100001", 2, "T"}),
            std::string("c\0", 2) + F("ZOVRAK_VB100001", 30) + F("2", 2) + "T");
  EXPECT_EQ(Encode(SetIdlePatternRequest{"ZOVRAK_VA100001", 12, 200}),
            F("ZOVRAK_VA100001", 30) + F("12 200", 10));
  EXPECT_EQ(Encode(ListenRequest{"ZOVRAK_VA100001", "27"}), F("ZOVRAK_VA10000127", 30));
  EXPECT_EQ(Encode(LearnIdlePatternReply{}), "256256");
  EXPECT_EQ(Encode(StatisticsRequest{"01.02.2026", "28.02.2026", true}),
            F("01.02.2026", 30) + F("28.02.2026", 30) + "0");
  EXPECT_EQ(Encode(AddUserRequest{UserData{"u", "p", "101", "d", true, false, true, false}}),
            F("u", 100) + F("p", 100) + "1" + "0" + "1" + "0" + F("101", 500) + F("d", 100));
  EXPECT_EQ(Encode(ChangeUserRequest{"old", UserData{"new", "", "", "", false, true, false, true}}),
            F("old", 100) + F("new", 100) + "0" + "1" + "0" + "1" + F("", 500) + F("", 100));
  EXPECT_EQ(Encode(LineCallInfoPush{"101", "555", "101", false}),
            F("101", 30) + F("555", 40) + F("101", 40) + F("0", 2));
  EXPECT_EQ(Encode(DeviceStatusPush{{}, {{"ZOVRAK_VB100001", false, 0, ""}}, {}}),
            F("0", 10) + F("1", 10) + F("ZOVRAK_VB100001", 16) + "0" + F("0", 3) + F("0", 10));
  EXPECT_EQ(EncodeMessage(RecordingStartedPush{{"ZOVRAK_VC100001", "31"}}),
            std::string("b\0", 2) + F("ZOVRAK_VC100001", 30) + "31");
  EXPECT_EQ(EncodeMessage(RecordingFinishedPush{{"ZOVRAK_VA100001", "5"}}),
            std::string("d\0", 2) + F("ZOVRAK_VA100001", 30) + F("5", 2));
  EXPECT_EQ(Encode(NewCallRecordPush{"S", "1.", "L", "D", "T", "N", "E", "C", 0}),
            F("S", 30) + "1." + F("L", 30) + F("D", 30) + F("T", 10) + F("N", 35) + F("E", 100) +
                F("C", 30) + F("0", 3));
  EXPECT_EQ(EncodeMessage(StopListenRequest{}), std::string("s\0", 2));
  EXPECT_EQ(Encode(StopListenReply{}), "1");
  EXPECT_EQ(Encode(PushAck{}), "1");
}

TEST(Messages, MalformedFieldsAreRefused) {
  EXPECT_FALSE(Decode<SetIdlePatternRequest>(F("ZOVRAK_VA100001", 30) + F("12", 10)).ok());
  EXPECT_FALSE(Decode<SetIdlePatternRequest>(F("ZOVRAK_VA100001", 30) + F("12 x", 10)).ok());
  EXPECT_FALSE(Decode<SetDialModeRequest>(F("ZOVRAK_VB100001", 30) + F("a", 2) + "T").ok());
  // Bytes after the message mean the layouts do not agree.
  EXPECT_EQ(Decode<PushAck>(std::string("11")).error().kind, DecodeError::Kind::kMalformed);
}

TEST(Messages, OversizedCountsAreRefusedAtTheCount) {
  const std::string deletions = F("99999999", 10) + std::string(120, 'x');
  BufferSource source(deletions);
  const auto back = Decode<DeleteRecordsRequest>(source);
  ASSERT_FALSE(back.ok());
  EXPECT_EQ(back.error().kind, DecodeError::Kind::kTooLarge);
  EXPECT_EQ(source.Remaining(), 120u);

  EXPECT_EQ(Decode<StatisticsReply>(F("2", 10) + std::string(140, 'x')).error().kind,
            DecodeError::Kind::kTooLarge);
  EXPECT_EQ(Decode<RenameLinesRequest>(F("1", 10) + std::string(8 * 30, 'x')).error().kind,
            DecodeError::Kind::kTooLarge);
  // Renames name at most the table's recorders, however much follows the count.
  const std::string renames = F("26", 10) + std::string(26 * 9 * 30 + 20, 'x');
  BufferSource renameSource(renames);
  const auto renamed = Decode<RenameLinesRequest>(renameSource);
  ASSERT_FALSE(renamed.ok());
  EXPECT_EQ(renamed.error().kind, DecodeError::Kind::kTooLarge);
  EXPECT_EQ(renameSource.Remaining(), renames.size() - 10);
  // Device status lists hold at most the tables' slots.
  std::string status = F("26", 10);
  for (int i = 0; i < 26; ++i) status += F("ZOVRAK_VC100001", 16) + "1" + F("100", 3);
  status += F("0", 10) + F("0", 10);
  EXPECT_EQ(Decode<DeviceStatusPush>(status).error().kind, DecodeError::Kind::kTooLarge);
}

TEST(Messages, DecodersReadAConnectionAsTheyReadBytes) {
  auto [client, server] = test::LoopbackPair();
  const LoginRequest request{"Админ", "пароль"};
  Send(client, request);
  StreamSource source(server);
  EXPECT_EQ(FieldReader(source).Command(), 'a');
  EXPECT_EQ(Decode<LoginRequest>(source).value(), request);

  // A peer that closes in the middle of a message gives a short message, not a record.
  const std::string half = Encode(request).substr(0, 150);
  client.WriteAll(half.data(), half.size());
  client.Close();
  server.SetReadTimeout(std::chrono::milliseconds(2000));
  const auto cut = Receive<LoginRequest>(server);
  ASSERT_FALSE(cut.ok());
  EXPECT_EQ(cut.error().kind, DecodeError::Kind::kShort);
}

TEST(Messages, AConnectionIsReadNoFurtherThanItsLimit) {
  auto [client, server] = test::LoopbackPair();
  Send(client, DeleteRecordsRequest{Keys(3)});
  StreamSource source(server, 100);
  EXPECT_EQ(FieldReader(source).Command(), 'n');
  const auto back = Decode<DeleteRecordsRequest>(source);  // 190 bytes follow, 98 allowed
  ASSERT_FALSE(back.ok());
  EXPECT_EQ(back.error().kind, DecodeError::Kind::kTooLarge);
}

TEST(Messages, LiveAudioBlockSizeFollowsTheFamily) {
  EXPECT_EQ(LiveAudioBlockSize("ZOVRAK_VB100001"), 8000u);
  EXPECT_EQ(LiveAudioBlockSize("ZOVRAK_VA100001"), 16000u);
  EXPECT_EQ(LiveAudioBlockSize("ZOVRAK_VC100001"), 16000u);
}

}  // namespace
}  // namespace sn
