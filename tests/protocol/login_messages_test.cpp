#include "common/protocol/login_messages.h"

#include <gtest/gtest.h>

#include <string>

#include "common/protocol/message_codec.h"
#include "protocol/golden.h"

namespace sn {
namespace {

using test::F;

GeneralSettings SampleSettings() {
  GeneralSettings s;
  s.recFolder = "/srv/запись";
  s.useDb = true;
  s.dbFolder = "/srv/db";
  s.minLen = 15;
  s.keepDays = 30;
  s.sizeLimit = 90;
  s.numberMode = 3;
  s.tariffFolder = "/srv/tariff";
  s.recFilter = 1;
  s.excludeList = "200-210";
  s.includeList = "101;102";
  s.splitTransfers = true;
  s.logging = false;
  s.hiddenNumbers = "999";
  return s;
}

TEST(LoginMessages, GeneralSettingsLoginLayoutByteByByte) {
  FieldWriter w;
  WriteLoginSettings(w, SampleSettings());
  const std::string& b = w.bytes();
  ASSERT_EQ(b.size(), kLoginSettingsSize);
  // Offsets from the layout: each field at the sum of the widths before it.
  EXPECT_EQ(b.substr(0, 500), F("/srv/\xE7\xE0\xEF\xE8\xF1\xFC", 500));
  EXPECT_EQ(b.substr(500, 1), "1");
  EXPECT_EQ(b.substr(501, 500), F("/srv/db", 500));
  EXPECT_EQ(b.substr(1001, 1), std::string(1, '\0'));  // reserved, sent empty
  EXPECT_EQ(b.substr(1002, 10), F("15", 10));
  EXPECT_EQ(b.substr(1012, 10), F("30", 10));
  EXPECT_EQ(b.substr(1022, 10), F("90", 10));
  EXPECT_EQ(b.substr(1032, 10), F("3", 10));
  EXPECT_EQ(b.substr(1042, 500), F("/srv/tariff", 500));
  EXPECT_EQ(b.substr(1542, 10), F("1", 10));
  EXPECT_EQ(b.substr(1552, 500), F("200-210", 500));
  EXPECT_EQ(b.substr(2052, 500), F("101;102", 500));
  EXPECT_EQ(b.substr(2552, 10), F("1", 10));
  EXPECT_EQ(b.substr(2562, 1), "0");
  EXPECT_EQ(b.substr(2563, 500), F("999", 500));

  BufferSource source(b);
  FieldReader r(source);
  GeneralSettings back;
  ReadLoginSettings(r, back);
  EXPECT_EQ(back, SampleSettings());
}

TEST(LoginMessages, LoginRequest) {
  const LoginRequest request{"Админ", "пароль"};
  const std::string golden = "a" + std::string(1, '\0') + F("\xC0\xE4\xEC\xE8\xED", 100) +
                             F("\xEF\xE0\xF0\xEE\xEB\xFC", 100);
  EXPECT_EQ(EncodeMessage(request), golden);
  EXPECT_EQ(Decode<LoginRequest>(golden.substr(2)).value(), request);
}

TEST(LoginMessages, LineStatusRecordIs64Or146Bytes) {
  LineStatusRecord line{true, "ZOVRAK_VB100001", "Приёмная", false, std::nullopt, false};
  const std::string plain = F("1", 1) + F("ZOVRAK_VB100001", 30) +
                            F("\xCF\xF0\xE8\xB8\xEC\xED\xE0\xFF", 30) + F("0", 1) + F("0", 1) +
                            F("0", 1);
  ASSERT_EQ(plain.size(), kLineStatusSize);
  EXPECT_EQ(Encode(line), plain);
  EXPECT_EQ(Decode<LineStatusRecord>(plain).value(), line);

  line.recording = true;
  line.call = LineCall{"84951234567", "101", 1};
  line.toneDialling = true;
  const std::string withCall = F("1", 1) + F("ZOVRAK_VB100001", 30) +
                               F("\xCF\xF0\xE8\xB8\xEC\xED\xE0\xFF", 30) + F("1", 1) + F("1", 1) +
                               F("84951234567", 40) + F("101", 40) + F("1", 2) + F("1", 1);
  ASSERT_EQ(withCall.size(), kLineStatusWithCallSize);
  EXPECT_EQ(Encode(line), withCall);
  EXPECT_EQ(Decode<LineStatusRecord>(withCall).value(), line);
}

LoginReply SampleReply() {
  LoginReply m;
  m.accepted = true;
  m.languages.names = {"Русский", "English"};
  m.languages.texts = {"Линия", "Line", "Дата", "Date"};
  m.users = {UserData{"admin", "", "", "", true, true, true, true},
             UserData{"Оператор", "", "101-105", "смена", true, false, false, false}};
  m.lines = {
      LineStatusRecord{true, "ZOVRAK_VA100001", "Линия 1", true, std::nullopt, true},
      LineStatusRecord{true, "ZOVRAK_VA100001", "", false, LineCall{"123", "101", 0}, true},
  };
  m.autostart = true;
  m.startWithConsole = false;
  m.trey = true;
  m.general = SampleSettings();
  m.fmt1 = {kFormatTagPcm, 1, 8000, 8000, 1, 8, 0};
  m.fmt2 = {kFormatTagALaw, 2, 8000, 16000, 2, 8, 0};
  m.codecs1 = {CodecListEntry{"GSM 6.10", {0x31, 1, 8000, 1625, 65, 0, 0}}};
  m.va = {VaDeviceEntry{"ZOVRAK_VA100001", 256, 256, "+", true}};
  m.vb = {VbDeviceEntry{"ZOVRAK_VB100001", false}, VbDeviceEntry{"ZOVRAK_VB100002", true}};
  m.vc = {VcDeviceEntry{"ZOVRAK_VC100001"}};
  return m;
}

TEST(LoginMessages, LoginReplyRoundTrip) {
  const LoginReply reply = SampleReply();
  const std::string bytes = Encode(reply);
  const size_t expected = 1 + 10 + 2 * 30 + 10 + 4 * 90 + 10 + 2 * 1204 + 10 + 64 + 146 + 3 + 3063 +
                          60 + 60 + 163 + 3 + 3 + 10 + 38 + 10 + 2 * 31 + 10 + 31;
  EXPECT_EQ(bytes.size(), expected);
  EXPECT_EQ(Decode<LoginReply>(bytes).value(), reply);
}

TEST(LoginMessages, RefusedLoginIsOneZeroField) {
  EXPECT_EQ(Encode(LoginReply{}), "0");
  const auto back = Decode<LoginReply>(std::string("0"));
  ASSERT_TRUE(back.ok());
  EXPECT_FALSE(back->accepted);
}

TEST(LoginMessages, DeviceEntries) {
  EXPECT_EQ(Encode(VaDeviceEntry{"ZOVRAK_VA100001", 0, 7, "-", false}),
            F("ZOVRAK_VA100001", 30) + F("0", 3) + F("7", 3) + "-" + "0");
  EXPECT_EQ(Encode(VbDeviceEntry{"ZOVRAK_VB100001", true}), F("ZOVRAK_VB100001", 30) + "1");
  EXPECT_EQ(Encode(VcDeviceEntry{"ZOVRAK_VC100001"}), F("ZOVRAK_VC100001", 30) + "1");
}

TEST(LoginMessages, EveryTruncationOfTheReplyIsRefused) {
  const std::string bytes = Encode(SampleReply());
  for (size_t cut = 1; cut < bytes.size(); cut += 97) {
    const auto back = Decode<LoginReply>(std::string_view(bytes).substr(0, cut));
    EXPECT_FALSE(back.ok()) << cut;
  }
}

TEST(LoginMessages, OversizedCountsAreRefusedBeforeAnyRecordIsRead) {
  // A user count that the remaining bytes cannot hold.
  const std::string users =
      "1" + F("0", 10) + F("0", 10) + F("1000000", 10) + std::string(1204, 'x');
  BufferSource source(users);
  const auto back = Decode<LoginReply>(source);
  ASSERT_FALSE(back.ok());
  EXPECT_EQ(back.error().kind, DecodeError::Kind::kTooLarge);
  EXPECT_EQ(source.Remaining(), 1204u);  // refused at the count: no record was read

  // More lines than the device tables can hold, even when the bytes would be there.
  std::string lines = "1" + F("0", 10) + F("0", 10) + F("0", 10) + F("451", 10);
  lines += std::string(451 * 146, '1');
  const auto tooMany = Decode<LoginReply>(lines);
  ASSERT_FALSE(tooMany.ok());
  EXPECT_EQ(tooMany.error().kind, DecodeError::Kind::kTooLarge);

  const auto negative = Decode<LoginReply>("1" + F("-1", 10));
  ASSERT_FALSE(negative.ok());
  EXPECT_EQ(negative.error().kind, DecodeError::Kind::kMalformed);
}

}  // namespace
}  // namespace sn
