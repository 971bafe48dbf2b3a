#include "common/protocol/save_settings_request.h"

#include <gtest/gtest.h>

#include <string>

#include "common/protocol/message_codec.h"
#include "protocol/golden.h"

namespace sn {
namespace {

using test::F;

SaveSettingsRequest SampleRequest() {
  SaveSettingsRequest m;
  m.startWithConsole = true;
  m.trey = false;
  m.general.recFolder = "/srv/запись";
  m.general.useDb = true;
  m.general.dbFolder = "/srv/db";
  m.general.minLen = 15;
  m.general.keepDays = 30;
  m.general.sizeLimit = 90;
  m.general.numberMode = 3;
  m.general.splitTransfers = false;
  m.general.logging = true;
  m.general.hiddenNumbers = "999";
  m.general.tariffFolder = "/srv/tariff";
  m.general.recFilter = 1;
  m.general.excludeList = "200-210";
  m.general.includeList = "101;102";
  m.fmt1 = {85, 1, 8000, 4000, 1, 0, 0};
  m.fmt2 = {6, 2, 8000, 16000, 2, 8, 0};
  m.autostart = "1";
  m.syncSerial = "ZOVRAK_VA100001";
  m.ctiKind = true;
  return m;
}

TEST(SaveSettingsRequest, ByteByByteAtTheLayoutsOffsets) {
  const std::string b = EncodeMessage(SampleRequest());
  ASSERT_EQ(b.size(), kSaveSettingsRequestSize);
  // Offsets count from the start of the message, the command field included.
  EXPECT_EQ(b.substr(0, 2), std::string("b\0", 2));
  EXPECT_EQ(b.substr(2, 1), "1");
  EXPECT_EQ(b.substr(3, 1), "0");
  EXPECT_EQ(b.substr(4, 500), F("/srv/\xE7\xE0\xEF\xE8\xF1\xFC", 500));
  EXPECT_EQ(b.substr(504, 1), "1");
  EXPECT_EQ(b.substr(505, 500), F("/srv/db", 500));
  EXPECT_EQ(b.substr(1005, 10), F("15", 10));
  EXPECT_EQ(b.substr(1015, 10), F("30", 10));
  EXPECT_EQ(b.substr(1025, 10), F("90", 10));
  EXPECT_EQ(b.substr(1035, 1), "3");
  EXPECT_EQ(b.substr(1036, 1), "0");
  EXPECT_EQ(b.substr(1037, 1), "1");
  EXPECT_EQ(b.substr(1038, 500), F("999", 500));
  EXPECT_EQ(b.substr(1538, 500), F("/srv/tariff", 500));
  EXPECT_EQ(b.substr(2038, 1), "1");
  EXPECT_EQ(b.substr(2039, 500), F("200-210", 500));
  EXPECT_EQ(b.substr(2539, 500), F("101;102", 500));
  EXPECT_EQ(b.substr(3039, 60),
            F("85", 10) + F("4000", 10) + F("1", 10) + F("0", 10) + F("1", 10) + F("8000", 10));
  EXPECT_EQ(b.substr(3099, 60),
            F("6", 10) + F("16000", 10) + F("2", 10) + F("8", 10) + F("2", 10) + F("8000", 10));
  EXPECT_EQ(b.substr(3159, 1), "1");
  EXPECT_EQ(b.substr(3160, 30), F("ZOVRAK_VA100001", 30));
  EXPECT_EQ(b.substr(3190, 1), "1");

  EXPECT_EQ(Decode<SaveSettingsRequest>(b.substr(2)).value(), SampleRequest());
}

TEST(SaveSettingsRequest, EightBitFlagsAndRefusedNumbers) {
  std::string b = Encode(SampleRequest());
  // useDb keeps the low 8 bits of its integer: a one-byte field holds only 0..9, so "2" is on.
  b[502] = '2';
  EXPECT_TRUE(Decode<SaveSettingsRequest>(b).value().general.useDb);
  b[502] = '0';
  EXPECT_FALSE(Decode<SaveSettingsRequest>(b).value().general.useDb);
  // A number field that is no number refuses the whole request, so nothing half-applies.
  b[1003] = 'x';  // minLen
  const auto bad = Decode<SaveSettingsRequest>(b);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().kind, DecodeError::Kind::kMalformed);
}

TEST(SaveSettingsRequest, AutostartStaysTextSoThatOtherValuesChangeNothing) {
  SaveSettingsRequest m = SampleRequest();
  m.autostart = "";
  EXPECT_EQ(Decode<SaveSettingsRequest>(Encode(m)).value().autostart, "");
  m.autostart = "2";
  EXPECT_EQ(Decode<SaveSettingsRequest>(Encode(m)).value().autostart, "2");
}

}  // namespace
}  // namespace sn
