/*
 * Sends settings requests to a running server and checks everything they may touch: the settings
 * file, the device tables, the registry, the service start type, the autorun entry and the
 * connector process. Such a request gets no answer, so the tests judge it by these effects. SetUp
 * logs in one user with the settings right and one without, each at an address of its own. Most
 * tests start from Valid() and change a few fields; the last one edits the encoded bytes to send
 * values that must be refused as a whole.
 */
#include "server/requests/save_settings.h"

#include <gtest/gtest.h>

#include "common/protocol/login_messages.h"
#include "common/protocol/message_codec.h"
#include "common/settings/settings_file.h"
#include "noting_processes.h"
#include "platform/autorun.h"
#include "platform/registry.h"
#include "server_rig.h"
#include "table_fixture.h"

namespace sn::server {
namespace {

using test::TableFixture;

constexpr const char* kVa = "ZOVRAK_VA100001";
constexpr const char* kVb = "ZOVRAK_VB200001";
constexpr const char* kVc = "ZOVRAK_VC300001";

// A request the server accepts in full. The serial names the recorder whose line kind is to be
// written, and ctiKind says which kind.
SaveSettingsRequest Valid() {
  SaveSettingsRequest m;
  m.startWithConsole = true;
  GeneralSettings& g = m.general;
  g.recFolder = "/srv/записи";
  g.useDb = true;
  g.dbFolder = "/srv/db";
  g.minLen = 15;
  g.keepDays = 7;
  g.sizeLimit = 90;
  g.numberMode = 2;
  g.logging = true;
  g.hiddenNumbers = "200";
  g.recFilter = 1;
  g.includeList = "101-105";
  // Sent with cbSize 0 although the stored form needs 2; the server has to complete it from the
  // codec.
  m.fmt1 = {kFormatTagGsm610, 1, 8000, 1625, 65, 0, 0};
  m.fmt2 = {kFormatTagALaw, 2, 8000, 16000, 2, 8, 0};
  m.autostart = "1";
  m.syncSerial = kVa;
  m.ctiKind = true;
  return m;
}

class SaveSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tables_.PutRecorder(Family::kVA, 2, kVa, true);
    // Starts as "-" so that the "+" from Valid() is a visible change; the VB recorder below starts
    // the other way round.
    tables_.Set(Family::kVA, 2, slot::kVaCtiKind, "-");
    tables_.PutRecorder(Family::kVB, 5, kVb, true);
    tables_.Set(Family::kVB, 5, slot::kVbCtiKind, "+");
    tables_.PutRecorder(Family::kVC, 0, kVc, true);
    test::WriteWholeFile(rig_.root() + "SNHttpServer/SNCti", "");
    // Passed in before Start, so that the process calls of the server end up in processes_.notes.
    rig_.Make(&processes_);
    ASSERT_EQ(rig_.Start(), ServerApp::StartResult::kStarted);
    // "ivan" holds the settings right, "olga" none.
    ASSERT_NE(rig_.Request("127.0.0.3", EncodeMessage(LoginRequest{"ivan", "x"})), "0");
    ASSERT_NE(rig_.Request("127.0.0.4", EncodeMessage(LoginRequest{"olga", "x"})), "0");
  }

  void Save(const SaveSettingsRequest& m, const std::string& from = "127.0.0.3") {
    const std::string bytes = EncodeMessage(m);
    // A message of the wrong length would be refused and also get an empty reply, so the size is
    // checked separately.
    ASSERT_EQ(bytes.size(), kSaveSettingsRequestSize);
    EXPECT_EQ(rig_.Request(from, bytes), "");  // never answered
  }

  // Reads the file from disk, so it shows what was really saved and not what the server holds in
  // memory.
  SettingsData File() {
    SettingsData data;
    std::string error;
    EXPECT_EQ(ReadSettingsFile(rig_.managerDir() + "/data", data, error), SettingsResult::kOk)
        << error;
    return data;
  }

  std::string Tables() {
    return tables_.Bytes(Family::kVA) + tables_.Bytes(Family::kVB) + tables_.Bytes(Family::kVC);
  }

  // Gives 0 for a missing value as well as for a stored 0; where the difference matters a test
  // also calls ReadNumber.
  uint32_t Option(const char* name) {
    return Registry(rig_.registryFile()).ReadNumberOrZero(Registry::kServiceKey, name);
  }
  Autorun Entry() { return Autorun(rig_.autostartFolder()); }

  std::string Log() {
    const std::string path = rig_.managerDir() + "/SNService.log";
    return test::FileExists(path) ? test::ReadWholeFile(path) : "";
  }

  test::ServerRig rig_;
  // Built from rig_.managerDir(), so rig_ has to be declared before it.
  TableFixture tables_{rig_.managerDir()};
  test::NotingProcesses processes_;
};

TEST_F(SaveSettingsTest, ARequestOf3191BytesReachesDataTheServiceAndTheLineKind) {
  const std::string vaBefore = tables_.Bytes(Family::kVA);
  Save(Valid());

  const SettingsData file = File();
  EXPECT_EQ(file.general, Valid().general);
  ASSERT_TRUE(file.fmt1);
  EXPECT_EQ(file.fmt1->record.formatTag, kFormatTagGsm610);
  EXPECT_EQ(file.fmt1->record.cbSize, 2) << "the codec's full form is stored";
  EXPECT_EQ(file.fmt1->extra.size(), 2u);
  ASSERT_TRUE(file.fmt2);
  EXPECT_EQ(file.fmt2->record.formatTag, kFormatTagALaw);
  // A settings request carries no users, so the four already in the file must survive the rewrite.
  EXPECT_EQ(file.users.size(), 4u);
  {
    std::lock_guard lock(rig_.state().data.dataLock);
    EXPECT_EQ(rig_.state().data.settings.general, Valid().general);
  }

  EXPECT_EQ(rig_.service.Changes(), std::vector<ServiceStartType>{ServiceStartType::kAutomatic});
  EXPECT_EQ(Option("startwithconsole"), 1u);
  EXPECT_EQ(Option("trey"), 0u);
  // Reading 0 above does not prove that the value was written; this does.
  EXPECT_TRUE(Registry(rig_.registryFile()).ReadNumber(Registry::kServiceKey, "trey"));
  EXPECT_EQ(Entry().ReadCommand(), Autorun::ExecLine(rig_.root() + "SNService/SNLauncher"));

  // Only the line kind of the VA recorder's slot changed.
  std::string vaExpected = vaBefore;
  // Each VA slot takes 2001 bytes, so slot 2 begins at 4002. Comparing the whole table shows that
  // no other byte moved.
  vaExpected[2 * 2001 + slot::kVaCtiKind] = '+';
  EXPECT_EQ(tables_.Bytes(Family::kVA), vaExpected);

  SaveSettingsRequest vb = Valid();
  vb.syncSerial = kVb;
  vb.ctiKind = false;
  const std::string vbBefore = tables_.Bytes(Family::kVB);
  Save(vb);
  std::string vbExpected = vbBefore;
  // VB slots are 501 bytes long, so slot 5 begins at 2505.
  vbExpected[5 * 501 + slot::kVbCtiKind] = '-';
  EXPECT_EQ(tables_.Bytes(Family::kVB), vbExpected);

  const std::string before = Tables();
  SaveSettingsRequest vc = Valid();
  vc.syncSerial = kVc;
  Save(vc);
  vc.syncSerial = "";
  Save(vc);
  EXPECT_EQ(Tables(), before) << "a VC recorder has no line kind; an empty serial opens nothing";
}

// A native format is written as the held record's 18 bytes with X = 0: a converted format
// saved before it leaves neither its extra bytes nor its cbSize behind.
TEST_F(SaveSettingsTest, ANativeFormatAfterAConvertedOneIsItsOwn18Bytes) {
  Save(Valid());  // GSM 6.10, cbSize 2 and two extra bytes
  SaveSettingsRequest native = Valid();
  native.fmt1 = {kFormatTagPcm, 1, 8000, 8000, 1, 8, 0};
  Save(native);

  const SettingsData file = File();
  ASSERT_TRUE(file.fmt1);
  EXPECT_EQ(file.fmt1->record, native.fmt1);
  EXPECT_EQ(file.fmt1->extra, "");
  // The count X before the record: the file holds X = 0, then the 18 bytes and nothing more.
  const std::string bytes = test::ReadWholeFile(rig_.managerDir() + "/data");
  const std::string record = AudioFormatRecordBytes(native.fmt1);
  const std::string fmt2 = StoredAudioFormatBytes(*file.fmt2);
  // fmt2 follows directly, with its own count in front: its bytes beyond the 18 of the record, as
  // a four-byte number with the low byte first.
  const std::string expected = std::string(4, '\0') + record +
                               std::string(1, static_cast<char>(fmt2.size() - 18)) +
                               std::string(3, '\0') + fmt2;
  EXPECT_NE(bytes.find(expected), std::string::npos);
  // Writing the parsed settings again must give the same file, so nothing was left over elsewhere
  // either.
  EXPECT_EQ(SerializeSettings(file), bytes);
}

TEST_F(SaveSettingsTest, TheStartTypeSwitchesOnlyOnAChange) {
  struct Step {
    const char* autostart;
    std::vector<ServiceStartType> changes;
  };
  using T = ServiceStartType;
  // Each step lists all changes since the start. A repeated "1" or "0" adds none, and neither do
  // "" and "2", which leave the automatic start type in place.
  const Step steps[] = {
      {"1", {T::kAutomatic}},
      {"1", {T::kAutomatic}},
      {"", {T::kAutomatic}},
      {"2", {T::kAutomatic}},
      {"0", {T::kAutomatic, T::kManual}},
      {"0", {T::kAutomatic, T::kManual}},
  };
  for (const Step& s : steps) {
    SaveSettingsRequest m = Valid();
    m.autostart = s.autostart;
    // True only in the two "0" steps, so the option is seen both off and on.
    m.trey = s.changes.size() == 2;
    Save(m);
    EXPECT_EQ(rig_.service.Changes(), s.changes) << "autostart \"" << s.autostart << "\"";
    EXPECT_EQ(Entry().Exists(), s.changes.size() == 1) << "autostart \"" << s.autostart << "\"";
    EXPECT_EQ(Option("trey"), m.trey ? 1u : 0u);
  }
}

TEST_F(SaveSettingsTest, ARefusedServiceChangeLeavesTheKnownStateForTheNextTry) {
  rig_.service.refuse = true;
  Save(Valid());
  EXPECT_FALSE(Entry().Exists()) << "the autorun entry follows only a switched start type";
  rig_.service.refuse = false;
  Save(Valid());
  // The refused attempt is noted too, which makes two entries. The second exists only because the
  // server did not take the refused change as done.
  EXPECT_EQ(rig_.service.Changes(), (std::vector<ServiceStartType>{ServiceStartType::kAutomatic,
                                                                   ServiceStartType::kAutomatic}));
  EXPECT_EQ(rig_.service.GetStartType(), ServiceStartType::kAutomatic);
  EXPECT_TRUE(Entry().Exists());
}

TEST_F(SaveSettingsTest, CtiModeStartsTheConnectorOnceAndLeavingItEndsIt) {
  const std::string cti = "start " + rig_.root() + "SNHttpServer/SNCti";
  struct Step {
    int numberMode;
    std::vector<std::string> notes;
  };
  // Notes pile up over the steps. Entering mode 3 ends the connector found running, 4242, and
  // starts a new one; a second save in mode 3 adds nothing. Mode 1 ends the started one, 777, and
  // mode 0 finds nothing left to end.
  const Step steps[] = {
      {3, {"find SNCti", "end 4242", cti}},
      {3, {"find SNCti", "end 4242", cti}},
      {1, {"find SNCti", "end 4242", cti, "end 777"}},
      {0, {"find SNCti", "end 4242", cti, "end 777"}},
  };
  EXPECT_TRUE(processes_.notes.empty());
  for (const Step& s : steps) {
    SaveSettingsRequest m = Valid();
    m.general.numberMode = s.numberMode;
    Save(m);
    EXPECT_EQ(processes_.notes, s.notes) << "numberMode " << s.numberMode;
  }
}

TEST_F(SaveSettingsTest, OneBadFieldChangesNothingAtAll) {
  const std::string valid = EncodeMessage(Valid());
  struct Case {
    const char* what;
    // The store folder starts at 4 and takes 500 bytes, so useDb is at 504 and the database folder
    // at 505. The serial at 3160 takes 30 bytes, and one last byte completes the 3191.
    size_t at;  // message offset, the command field included
    size_t width;
    std::string value;
  };
  const Case cases[] = {
      {"numberMode 4", 1035, 1, "4"},
      {"useDb 2", 504, 1, "2"},
      {"splitTransfers not a number", 1036, 1, "x"},
      {"logging empty", 1037, 1, ""},
      {"recFilter 5", 2038, 1, "5"},
      {"sizeLimit 101", 1025, 10, "101"},
      {"minLen not a number", 1005, 10, "15s"},
      {"relative store folder", 4, 500, "srv/rec"},
      {"empty store folder", 4, 500, ""},
      {"relative database folder", 505, 500, "db"},
      {"a format no codec offers", 3039, 10, "85"},
      {"serial with a path in it", 3160, 30, "../../etc/passwd"},
  };
  const std::string dataBefore = test::ReadWholeFile(rig_.managerDir() + "/data");
  const std::string tablesBefore = Tables();
  for (const Case& c : cases) {
    std::string bytes = valid;
    std::string field = c.value;
    // Padding with zero bytes to the full width overwrites the old value and keeps the length, so
    // the other fields stay at their offsets.
    field.resize(c.width, '\0');
    bytes.replace(c.at, c.width, field);
    EXPECT_EQ(rig_.Request("127.0.0.3", bytes), "") << c.what;
    EXPECT_EQ(test::ReadWholeFile(rig_.managerDir() + "/data"), dataBefore) << c.what;
    EXPECT_EQ(Tables(), tablesBefore) << c.what;
    EXPECT_TRUE(rig_.service.Changes().empty()) << c.what;
    EXPECT_TRUE(processes_.notes.empty()) << c.what;
    // The registry file must not even exist: a refused request may not write any part of itself
    // before the bad field is found.
    EXPECT_FALSE(test::FileExists(rig_.registryFile())) << c.what;
    EXPECT_FALSE(Entry().Exists()) << c.what;
  }
  EXPECT_NE(Log().find("не приняты"), std::string::npos);

  // Cut short, or from a user without the settings right: nothing either.
  EXPECT_EQ(rig_.Request("127.0.0.3", valid.substr(0, valid.size() - 1)), "");
  // Sent by "olga", who is logged in but lacks the settings right, so a request valid in every
  // field still changes nothing.
  Save(Valid(), "127.0.0.4");
  EXPECT_EQ(test::ReadWholeFile(rig_.managerDir() + "/data"), dataBefore);
  EXPECT_EQ(Tables(), tablesBefore);
  EXPECT_TRUE(rig_.service.Changes().empty());
}

}  // namespace
}  // namespace sn::server
