#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "common/protocol/call_requests.h"
#include "common/protocol/login_messages.h"
#include "common/protocol/message_codec.h"
#include "common/recording/recording_trailer.h"
#include "common/text/text_codec.h"
#include "platform/database.h"
#include "server/calls/record_operations.h"
#include "stored_call_fixture.h"
#include "support/loopback.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace sn::test {
namespace {

constexpr const char* kDay = "20260115";
constexpr const char* kAt = "15.01.2026 10 00 00";

class RecordOperationsTest : public ::testing::Test, public StoredCallFixture {
 protected:
  std::string Download(const std::string& from, const std::string& line,
                       const std::string& dateTime = kAt) {
    return rig.Request(from, EncodeMessage(DownloadRecordingRequest{{line, dateTime}}));
  }
};

TEST_F(RecordOperationsTest, DownloadSendsTheStoredFileAsItIsAndNothingOutsideTheStore) {
  const std::string l1 =
      PutRecording(kDay, "L1100000.wav", RecordingTrailer(BuildTagText("1", "101", "")));
  const std::string colon =
      PutRecording(kDay, "Ln01100000.wav", RecordingTrailer(BuildTagText("2", "101", "")), 70000);
  PutRecording(kDay, "L2100000.wav", RecordingTrailer(BuildTagText("3", "102", "")));
  std::filesystem::create_directories(StoredPath(kDay, "a"));
  WriteWholeFile(StoredPath(kDay, "a/b100000.wav"), "inside a folder");
  WriteWholeFile(store() + "/x100000.wav", "above the day folder");
  TempDir outside;
  WriteWholeFile(outside / "secret", "outside the store");
  ASSERT_EQ(::symlink((outside / "secret").c_str(), StoredPath(kDay, "Lnk100000.wav").c_str()), 0);
  ASSERT_EQ(::symlink(outside.path().c_str(), (store() + "/VoiceData/20260116").c_str()), 0);
  WriteWholeFile(outside / "L1100000.wav", "behind a linked day folder");
  db.Insert({Row("L1", kDay, "10:00:00", "00:00:01", "101"),
             Row("Ln:1", kDay, "10:00:00", "00:00:01", "101"),
             Row("L2", kDay, "10:00:00", "00:00:01", "102")});
  const std::string before = StoreListing();

  const struct {
    const char* from;
    const char* line;
    const char* dateTime;
    std::string expected;
  } cases[] = {
      {"127.0.0.2", "L1", kAt, l1},
      {"127.0.0.2", "Ln:1", kAt, colon},  // the store's own naming of the line
      {"127.0.0.2", "../x", kAt, ""},
      {"127.0.0.2", "..", "15.01.2026 10 00 00", ""},
      {"127.0.0.2", "a/b", kAt, ""},
      {"127.0.0.2", "Lnk", kAt, ""},
      {"127.0.0.2", "L1", "16.01.2026 10 00 00", ""},
      {"127.0.0.2", "L9", kAt, ""},
      {"127.0.0.2", "L1", "15.01.2026 10 0x 00", ""},
      {"127.0.0.3", "L1", kAt, l1},  // olga sees extension 101
      {"127.0.0.3", "L2", kAt, ""},
      {"127.0.0.9", "L1", kAt, ""},  // not logged in
  };
  for (const auto& c : cases)
    EXPECT_EQ(Download(c.from, c.line, c.dateTime), c.expected) << c.from << " " << c.line;
  EXPECT_EQ(StoreListing(), before);

  UseDatabase(false);  // then the trailer's extensions decide for olga
  EXPECT_EQ(Download("127.0.0.3", "L1"), l1);
  EXPECT_EQ(Download("127.0.0.3", "L2"), "");
}

std::string Pad(std::string text, size_t width) {
  text.resize(width, ' ');
  return text;
}

// The trailers the store may hold.
std::string Current(const std::string& callerId = "", const std::string& number = "5551234") {
  return RecordingTrailer(BuildTagText(number, "101,102", callerId));
}
std::string Swapped() {
  return BuildTagText("5551234", "101", "");  // "I" at 40, where the manager writes a zero
}
std::string ShortNumber() {
  return "INUM" + Pad("5551234", 28) + "ICMT" + Pad("101", 28) + "ICID" + Pad("", 28) + "IEXT" +
         Pad("old comment", 100);
}

std::string TrailerOf(const std::string& file) {
  return file.substr(file.size() - kTrailerLength);
}

TEST_F(RecordOperationsTest, CommentGoesIntoTheSlotOfTheTrailersVariantAndIntoEveryRow) {
  const std::string thirty = "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234";
  const std::string tCallerId = Pad("", 24) + "T";  // "T" at byte 100
  const std::string iNumber = Pad("", 28) + "I";    // "I" at byte 33
  const struct {
    const char* what;
    std::string trailer;
    std::string comment;
    size_t slot, width;  // 1-based; width 0: the file stays as it is
  } cases[] = {
      {"current", Current(), thirty, 44, 28},
      {"empty comment", Current(), "", 44, 28},
      {"caller id with T at 100", Current(tCallerId), "x", 44, 28},
      {"number with I at 33", Current("", iNumber), "x", 44, 28},
      {"28-character number", ShortNumber(), "новый", 101, 100},
      {"comment last", Swapped(), thirty, 108, 93},
      {"no NUM", "I" + std::string("XYZ") + Current().substr(4), thirty, 0, 0},
      {"shorter than a trailer", "INUM", thirty, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string before =
        PutRecording(kDay, "L1100000.wav", c.trailer, c.trailer.size() < 200 ? 0 : 50);
    EXPECT_EQ(rig.Request("127.0.0.2", EncodeMessage(SetCommentRequest{"L1", "15.01.2026",
                                                                       "10:00:00", c.comment})),
              "");
    std::string expected = before;
    if (c.width > 0)
      expected.replace(before.size() - kTrailerLength + c.slot - 1, c.width,
                       Pad(Utf8ToCp1251(c.comment), c.width));
    EXPECT_EQ(ReadWholeFile(StoredPath(kDay, "L1100000.wav")), expected);
  }
}

// Two calls of L1, each with a transfer leg, and one of L2.
class RecordRowsTest : public RecordOperationsTest {
 protected:
  void SetUp() override {
    db.Insert({Row("L1", kDay, "10:00:00", "00:00:10", "101"),
               Row("L1", kDay, "10:00:01", "00:00:00", "102", kCallFurtherLeg),
               Row("L1", kDay, "10:05:00", "00:00:10", "103"),
               Row("L1", kDay, "10:05:01", "00:00:00", "101", kCallFurtherLeg),
               Row("L2", kDay, "10:00:00", "00:00:10", "102")});
    for (const char* name : {"L1100000.wav", "L1100500.wav", "L2100000.wav"})
      PutRecording(kDay, name, Current());
  }
  std::vector<std::string> Comments() {
    std::vector<std::string> out;
    for (const CallRow& r : db.All()) out.push_back(r.comment);
    return out;
  }
  std::vector<int64_t> KeepFlags() {
    std::vector<int64_t> out;
    for (const CallRow& r : db.All()) out.push_back(r.notAutoDel);
    return out;
  }
  char KeepByte(const char* name) { return TrailerOf(ReadWholeFile(StoredPath(kDay, name)))[0]; }
  void Comment(const char* from, const char* line, const char* time, const std::string& text) {
    EXPECT_EQ(rig.Request(from, EncodeMessage(SetCommentRequest{line, "15.01.2026", time, text})),
              "");
  }
  void Keep(const char* from, const char* line, const char* dateTime, bool keep) {
    EXPECT_EQ(rig.Request(from, EncodeMessage(SetKeepFlagRequest{{line, dateTime}, keep})), "");
  }
};

TEST_F(RecordRowsTest, CommentReachesTheCallsLegsAndOnlyCallsTheUserSees) {
  const std::string thirty = "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234";
  const std::string padded = thirty + std::string(63, ' ');
  const std::string blanks(93, ' ');
  Comment("127.0.0.2", "L1", "10:00:00", thirty);
  EXPECT_EQ(Comments(), (std::vector<std::string>{padded, padded, " ", " ", " "}));
  // olga sees the second call by its leg's extension 101, not the call of L2.
  Comment("127.0.0.3", "L1", "10.05.00", "");
  Comment("127.0.0.3", "L2", "10:00:00", "hidden");
  EXPECT_EQ(Comments(), (std::vector<std::string>{padded, padded, blanks, blanks, " "}));
  EXPECT_EQ(TrailerOf(ReadWholeFile(StoredPath(kDay, "L2100000.wav"))), Current());
  // A call without its file still gets its rows.
  ASSERT_TRUE(std::filesystem::remove(StoredPath(kDay, "L2100000.wav")));
  Comment("127.0.0.2", "L2", "10:00:00", "");
  EXPECT_EQ(Comments().back(), blanks);

  UseDatabase(false);  // only the file changes, and olga is judged by its trailer
  Comment("127.0.0.3", "L1", "10:00:00", "file only");
  EXPECT_EQ(TrailerOf(ReadWholeFile(StoredPath(kDay, "L1100000.wav"))).substr(43, 28),
            Pad("file only", 28));
  EXPECT_EQ(Comments()[0], padded);
}

TEST_F(RecordRowsTest, KeepFlagWritesTheTrailerByteAndNotAutoDelOfTheCallsRows) {
  Keep("127.0.0.4", "L1", kAt, true);  // ivan holds the settings right
  EXPECT_EQ(KeepByte("L1100000.wav"), 'N');
  EXPECT_EQ(KeepFlags(), (std::vector<int64_t>{1, 1, 0, 0, 0}));
  Keep("127.0.0.3", "L1", "15.01.2026 10 05 00", true);  // olga has no settings right
  EXPECT_EQ(KeepByte("L1100500.wav"), 'I');
  Keep("127.0.0.2", "L1", kAt, false);
  EXPECT_EQ(KeepByte("L1100000.wav"), 'I');
  EXPECT_EQ(KeepFlags(), (std::vector<int64_t>{0, 0, 0, 0, 0}));
}

std::vector<std::string> Keys(const std::vector<CallRow>& rows) {
  std::vector<std::string> out;
  for (const CallRow& r : rows) out.push_back(r.co + " " + r.time);
  return out;
}

TEST_F(RecordRowsTest, DeletionNeedsTheRightAndTakesTheCallsLegsWithIt) {
  const DeleteRecordsRequest both{{{"L1", kAt}, {"L2", kAt}}};
  const std::string before = StoreListing();
  EXPECT_EQ(rig.Request("127.0.0.4", EncodeMessage(both)), "");  // ivan: no delete right
  EXPECT_EQ(StoreListing(), before);
  EXPECT_EQ(db.All().size(), 5u);
  // olga may delete, but sees only the first call of L1 by extension 101.
  EXPECT_EQ(rig.Request("127.0.0.3", EncodeMessage(both)), "");
  EXPECT_EQ(Keys(db.All()),
            (std::vector<std::string>{"L1 10:05:00", "L1 10:05:01", "L2 10:00:00"}));
  EXPECT_FALSE(FileExists(StoredPath(kDay, "L1100000.wav")));
  EXPECT_TRUE(FileExists(StoredPath(kDay, "L2100000.wav")));
  EXPECT_EQ(rig.Request("127.0.0.2", EncodeMessage(DeleteRecordsRequest{})), "");
  EXPECT_EQ(db.All().size(), 3u);
  EXPECT_EQ(rig.Request("127.0.0.2", EncodeMessage(both)), "");
  EXPECT_EQ(Keys(db.All()), (std::vector<std::string>{"L1 10:05:00", "L1 10:05:01"}));
  EXPECT_FALSE(FileExists(StoredPath(kDay, "L2100000.wav")));
}

TEST_F(RecordRowsTest, WithoutTheDatabaseDeletionTakesOnlyFilesTheTrailerLetsTheUserSee) {
  UseDatabase(false);
  PutRecording(kDay, "L3100000.wav", RecordingTrailer(BuildTagText("1", "104", "")));
  EXPECT_EQ(
      rig.Request("127.0.0.3", EncodeMessage(DeleteRecordsRequest{{{"L1", kAt}, {"L3", kAt}}})),
      "");
  EXPECT_FALSE(FileExists(StoredPath(kDay, "L1100000.wav")));  // extensions 101,102
  EXPECT_TRUE(FileExists(StoredPath(kDay, "L3100000.wav")));   // extension 104
  EXPECT_EQ(db.All().size(), 5u);
}

TEST_F(RecordRowsTest, ADatabaseFailureDeletesNoRowAndNoFile) {
  {
    Database raw = Database::Open(db.path());
    raw.Exec(
        "CREATE TRIGGER refuse BEFORE DELETE ON calls WHEN old.CO = 'L2'"
        " BEGIN SELECT RAISE(ABORT, 'refused'); END;");
  }
  const std::string before = StoreListing();
  EXPECT_EQ(
      rig.Request("127.0.0.2", EncodeMessage(DeleteRecordsRequest{{{"L1", kAt}, {"L2", kAt}}})),
      "");
  EXPECT_EQ(db.All().size(), 5u);
  EXPECT_EQ(StoreListing(), before);
  EXPECT_NE(ReadWholeFile(rig.managerDir() + "/SNService.log").find("refused"), std::string::npos);
}

// The command and count fields of an "n" of `count` keys.
std::string DeletionHead(size_t count) {
  std::string head = Command('n');
  std::string digits = std::to_string(count);
  digits.resize(10, '\0');
  return head + digits;
}

std::string KeyBytes(const std::string& line, const std::string& dateTime) {
  return Encode(RecordKey{line, dateTime});
}

TEST_F(RecordRowsTest, AHugeDeletionWithoutTheRightIsReadWholeAndDeletesNothing) {
  // The largest count the message cap lets through, from ivan, who may not delete.
  const size_t count = kMaxMessageBytes / kRecordKeySize;
  const std::string before = StoreListing();
  std::string slice;
  for (int i = 0; i < 16384; ++i) slice += KeyBytes("L1", kAt);
  TcpStream s = ConnectFrom("127.0.0.4", rig.port());
  s.SetWriteTimeout(std::chrono::seconds(20));
  const std::string head = DeletionHead(count);
  s.WriteAll(head.data(), head.size());
  for (size_t left = count; left > 0;) {
    const size_t n = std::min<size_t>(left, 16384);
    s.WriteAll(slice.data(), n * kRecordKeySize);  // the server keeps reading to the end
    left -= n;
  }
  EXPECT_EQ(ReadToEnd(s), "");
  EXPECT_EQ(db.All().size(), 5u);
  EXPECT_EQ(StoreListing(), before);
  // The sender's rights did not change, nor did anyone else's.
  EXPECT_EQ(rig.Request("127.0.0.2", EncodeMessage(DeleteRecordsRequest{{{"L2", kAt}}})), "");
  EXPECT_EQ(db.All().size(), 4u);
}

TEST_F(RecordRowsTest, AManyKeyDeletionLetsALoginFromAnotherConsoleThroughBetweenBatches) {
  const size_t count = 2 * server::kDeleteBatchKeys + server::kDeleteBatchKeys / 2;
  std::vector<CallRow> rows;
  std::string keys;
  for (size_t i = 0; i < count; ++i) {
    char time[9], dateTime[20];
    std::snprintf(time, sizeof time, "%02zu:%02zu:%02zu", 11 + i / 3600, i / 60 % 60, i % 60);
    std::snprintf(dateTime, sizeof dateTime, "15.01.2026 %.2s %.2s %.2s", time, time + 3, time + 6);
    rows.push_back(Row("M", kDay, time, "00:00:10", "101"));
    keys += KeyBytes("M", dateTime);
  }
  db.Insert(rows);
  TcpStream admin = ConnectFrom("127.0.0.2", rig.port());
  const std::string first =
      DeletionHead(count) + keys.substr(0, server::kDeleteBatchKeys * kRecordKeySize);
  admin.WriteAll(first.data(), first.size());
  // The first batch goes while the rest of the request has not even been sent.
  EXPECT_TRUE(WaitUntil([&] { return db.All().size() == 5 + count - server::kDeleteBatchKeys; }));

  rig.state().consoles.list.Remove("127.0.0.3");
  const std::string reply = Exchange(
      "127.0.0.3", rig.port(), EncodeMessage(LoginRequest{"olga", "x"}), std::chrono::seconds(20));
  ASSERT_FALSE(reply.empty());
  EXPECT_EQ(reply[0], '1');
  EXPECT_TRUE(rig.state().consoles.list.FindUser("127.0.0.3"));

  const std::string rest = keys.substr(server::kDeleteBatchKeys * kRecordKeySize);
  admin.WriteAll(rest.data(), rest.size());
  EXPECT_EQ(ReadToEnd(admin), "");
  EXPECT_EQ(db.All().size(), 5u);
}

}  // namespace
}  // namespace sn::test
