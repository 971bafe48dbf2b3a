#include "server/calls/store_scan.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <stdexcept>
#include <thread>

#include "common/protocol/message_codec.h"
#include "common/protocol/query_results_push.h"
#include "common/recording/recording_trailer.h"
#include "common/system/named_locks.h"
#include "common/text/text_codec.h"
#include "support/temp_dir.h"

namespace sn::server {
namespace {

namespace fs = std::filesystem;

std::string U32(uint32_t v) {
  std::string b(4, '\0');
  for (int i = 0; i < 4; ++i) b[i] = static_cast<char>(v >> (8 * i));
  return b;
}

std::string Pad(const std::string& text, size_t width) {
  std::string b = Utf8ToCp1251(text);
  b.resize(width, ' ');
  return b;
}

// A WAV header with its format chunk at 12 and the byte rate at 28.
std::string FmtHeader(uint32_t byteRate) {
  std::string h = "RIFF" + U32(0) + "WAVE" + "fmt " + U32(16) + std::string(8, '\x01');
  h += U32(byteRate) + std::string(4, '\x01') + "data" + U32(0);
  return h;
}

struct Tags {
  char keep = 'I';
  std::string number = "5551234";
  std::string comment = "call back";
  std::string callerId = "4957770000";
  std::string ext = "101";
};

// The trailer as the manager writes it, with a comment and a part index in byte 40.
std::string CurrentTrailer(const Tags& t, int partIndex = 0) {
  std::string b = RecordingTrailer(BuildTagText(t.number, t.ext, t.callerId));
  b[0] = t.keep;
  b.replace(43, 28, Pad(t.comment, 28));
  b[39] = static_cast<char>(partIndex);
  return b;
}

// The older trailer with the comment and extension slots exchanged ("I" at 40).
std::string SwappedTrailer(const Tags& t) {
  return t.keep + std::string("NUM") + Pad(t.number, 35) + "ICMT" + Pad(t.ext, 28) + "ICID" +
         Pad(t.callerId, 28) + "IEXT" + Pad(t.comment, 93);
}

// The older trailer with a 28-character number ("ICMT" at 33).
std::string ShortNumberTrailer(const Tags& t) {
  return t.keep + std::string("NUM") + Pad(t.number, 28) + "ICMT" + Pad(t.ext, 28) + "ICID" +
         Pad(t.callerId, 28) + "IEXT" + Pad(t.comment, 100);
}

std::string FmtRecording(const std::string& trailer, uint32_t byteRate = 8000,
                         size_t audio = 8000 * 3) {
  return FmtHeader(byteRate) + std::string(audio, '\x55') + trailer;
}

std::string Item(const std::string& bytes) {
  return U32(static_cast<uint32_t>(bytes.size())) + bytes;
}

// The older itemised layout: no "fmt " at 12, "I" at 36, the comment at 52, then the
// direction, the telephone number, the extension and the byte rate.
std::string ItemRecording(const std::string& comment, uint32_t direction, const std::string& phone,
                          const std::string& ext, uint32_t byteRate = 16000) {
  std::string r = "RIFF" + U32(0) + "WAVE" + "LIST" + std::string(20, '\x01') + "INFO";
  r += std::string(52 - r.size(), 'x');
  r += Item(comment) + std::string(8, 'x') + U32(direction) + std::string(4, 'x') + Item(phone);
  r += std::string(4, 'x') + Item(ext) + std::string(24, 'x') + U32(byteRate);
  return r + std::string(16000 * 2, '\x55');
}

// The older layout without items (no "I" at 36): the byte rate at 52.
std::string BareItemRecording(uint32_t byteRate) {
  std::string r = "RIFF" + U32(0) + "WAVE" + "LIST" + std::string(36, '\x01') + U32(byteRate);
  return r + std::string(byteRate * 4, '\x55');
}

// Collects every send; at each it checks from another thread that "mutexconv" is free.
struct CheckingChannel : AnswerChannel {
  explicit CheckingChannel(std::string locks) : locksFolder(std::move(locks)) {}
  void Send(std::string_view bytes) override {
    if (failSends) throw std::runtime_error("console gone");
    std::thread probe([&] {
      NamedMutex m = NamedMutex::MachineWide(locksFolder, kStoreMutexName);
      const bool free = m.TryLockFor(Clock::Duration{0}) == NamedMutex::Result::kLocked;
      if (free) m.Unlock();
      sendsWithStoreFree.push_back(free);
    });
    probe.join();
    sends.emplace_back(bytes);
    if (events) *events += 'S';
  }
  std::string locksFolder;
  std::vector<std::string> sends;
  std::vector<bool> sendsWithStoreFree;
  std::string* events = nullptr;
  bool failSends = false;
};

// The real lock, with each take and release written down.
struct WatchedLock : StoreLock {
  explicit WatchedLock(const std::string& locks, std::string& log) : lock(locks), events(log) {}
  bool Lock() override {
    events += 'L';
    return lock.Lock();
  }
  void Unlock() override {
    events += 'U';
    lock.Unlock();
  }
  StoreMutexLock lock;
  std::string& events;
};

// One send decoded: its batches, and whether it ends with "no".
struct Send {
  std::vector<std::vector<ScannedCallRecord>> batches;
  bool end = false;
};

Send DecodeSend(const std::string& bytes) {
  BufferSource source(bytes);
  FieldReader r(source);
  Send send;
  while (source.Remaining() > 0) {
    const std::string mark = r.Text(10);
    if (mark == "no") {
      send.end = true;
      break;
    }
    EXPECT_EQ(mark, "yes");
    const int n = r.Int(10);
    auto& batch = send.batches.emplace_back();
    for (int i = 0; i < n; ++i) ReadFields(r, batch.emplace_back());
  }
  EXPECT_EQ(source.Remaining(), 0u);
  return send;
}

StoreScanQuery Period(int32_t dateFrom, int32_t timeFrom, int32_t dateTo, int32_t timeTo) {
  StoreScanQuery q;
  q.dateFrom = dateFrom;
  q.timeFrom = timeFrom;
  q.dateTo = dateTo;
  q.timeTo = timeTo;
  return q;
}

StoreScanQuery Day(int32_t day) {
  return Period(day, 0, day, 235959);
}

class StoreScanTest : public ::testing::Test {
 protected:
  StoreScanTest() { fs::create_directories(dir_ / "SNManager"); }

  std::string recFolder() const { return dir_ / "rec"; }
  std::string locks() const { return dir_ / "SNManager/.locks"; }

  std::string Put(const std::string& day, const std::string& name, const std::string& bytes) {
    const std::string folder = recFolder() + "/VoiceData/" + day;
    fs::create_directories(folder);
    test::WriteWholeFile(folder + "/" + name, bytes);
    return folder + "/" + name;
  }

  // The whole answer as records, each send checked to end only where it should.
  std::vector<ScannedCallRecord> Scan(const StoreScanQuery& query) {
    CheckingChannel channel(locks());
    StoreMutexLock lock(locks());
    SendStoreScan(recFolder(), query, lock, channel);
    std::vector<ScannedCallRecord> all;
    for (size_t i = 0; i < channel.sends.size(); ++i) {
      const Send s = DecodeSend(channel.sends[i]);
      EXPECT_EQ(s.end, i + 1 == channel.sends.size());
      for (const auto& b : s.batches) all.insert(all.end(), b.begin(), b.end());
    }
    return all;
  }

  std::optional<ScannedCallRecord> Only(const StoreScanQuery& query) {
    std::vector<ScannedCallRecord> all = Scan(query);
    EXPECT_LE(all.size(), 1u);
    if (all.empty()) return std::nullopt;
    return all[0];
  }

  test::TempDir dir_;
};

std::string Name(int i) {
  char name[32];
  std::snprintf(name, sizeof name, "L1%06d.wav", 100000 + i);
  return name;
}

TEST_F(StoreScanTest, TwentyFiveMatchesGoAsTwoFullBatchesDuringTheWalkThenFiveAndTheEnd) {
  for (int i = 0; i < 25; ++i) Put("20260115", Name(i), FmtRecording(CurrentTrailer({})));
  CheckingChannel channel(locks());
  StoreMutexLock lock(locks());
  EXPECT_EQ(SendStoreScan(recFolder(), Day(20260115), lock, channel).listed, 25u);

  ASSERT_EQ(channel.sends.size(), 3u);
  const Send first = DecodeSend(channel.sends[0]);
  const Send second = DecodeSend(channel.sends[1]);
  const Send last = DecodeSend(channel.sends[2]);
  ASSERT_EQ(first.batches.size(), 1u);
  EXPECT_EQ(first.batches[0].size(), 10u);
  EXPECT_FALSE(first.end);
  ASSERT_EQ(second.batches.size(), 1u);
  EXPECT_EQ(second.batches[0].size(), 10u);
  EXPECT_FALSE(second.end);
  ASSERT_EQ(last.batches.size(), 1u);
  EXPECT_EQ(last.batches[0].size(), 5u);
  EXPECT_TRUE(last.end);
  EXPECT_EQ(channel.sendsWithStoreFree, (std::vector<bool>{true, true, true}));
}

TEST_F(StoreScanTest, ExactlyTenMatchesGoAsOneFullBatchThenOnlyTheEnd) {
  for (int i = 0; i < 10; ++i) Put("20260115", Name(i), FmtRecording(CurrentTrailer({})));
  CheckingChannel channel(locks());
  StoreMutexLock lock(locks());
  SendStoreScan(recFolder(), Day(20260115), lock, channel);
  ASSERT_EQ(channel.sends.size(), 2u);
  EXPECT_EQ(channel.sends[0].size(), 20 + 10 * kScannedCallRecordSize);
  EXPECT_EQ(channel.sends[1], std::string("no") + std::string(8, '\0'));
}

TEST_F(StoreScanTest, TheStoreLockIsTakenPerDayFolderAndFreeWhileABatchIsSent) {
  // Three days of four: the tenth record comes in the third day folder.
  for (const char* day : {"20260113", "20260114", "20260115"})
    for (int i = 0; i < 4; ++i) Put(day, Name(i), FmtRecording(CurrentTrailer({})));
  std::string events;
  CheckingChannel channel(locks());
  channel.events = &events;
  WatchedLock lock(locks(), events);
  SendStoreScan(recFolder(), Period(20260113, 0, 20260115, 235959), lock, channel);
  EXPECT_EQ(events,
            "LU"
            "LU"
            "LUSLU"
            "S");
  EXPECT_EQ(channel.sendsWithStoreFree, (std::vector<bool>{true, true}));
}

TEST_F(StoreScanTest, AFailedSendEndsTheWalkAndLeavesTheStoreFree) {
  for (int i = 0; i < 25; ++i) Put("20260115", Name(i), FmtRecording(CurrentTrailer({})));
  CheckingChannel channel(locks());
  channel.failSends = true;
  StoreMutexLock lock(locks());
  EXPECT_THROW(SendStoreScan(recFolder(), Day(20260115), lock, channel), std::runtime_error);
  NamedMutex m = NamedMutex::MachineWide(locks(), kStoreMutexName);
  EXPECT_EQ(m.TryLockFor(Clock::Duration{0}), NamedMutex::Result::kLocked);
  m.Unlock();
}

TEST_F(StoreScanTest, NoStoreOrAnEmptyOneAnswersOnlyTheEnd) {
  EXPECT_TRUE(Scan(Day(20260115)).empty());
  fs::create_directories(recFolder() + "/VoiceData");
  EXPECT_TRUE(Scan(Day(20260115)).empty());
}

TEST_F(StoreScanTest, EveryTrailerVariantAndTheOlderLayoutAreRead) {
  Tags t;
  t.number = "89161234567";
  t.comment = "перезвонить";
  t.callerId = "4951112233";
  t.ext = "101,102";
  Tags kept = t;
  kept.keep = 'N';
  Tags iAt33 = t;  // its tags tell it from the short-number variant
  iAt33.number = std::string(28, '7') + "I12";
  const std::string longComment(150, 'c');
  struct Case {
    const char* what;
    std::string bytes;
    ScannedCallRecord want;
  };
  // What the record of a recording at 14:30:15 on the line "Вход 1" reads.
  auto want = [](std::string duration, std::string number, std::string ext, std::string callerId,
                 std::string comment, bool keep, int part) {
    return ScannedCallRecord{
        "15.01.2026 14:30:15", "Вход 1", duration, number, ext, callerId, comment, keep, part};
  };
  const Case cases[] = {
      {"current", FmtRecording(CurrentTrailer(t)),
       want("00:00:03", t.number, t.ext, t.callerId, t.comment, false, 0)},
      {"current kept, part 2", FmtRecording(CurrentTrailer(kept, 2)),
       want("00:00:03", t.number, t.ext, t.callerId, t.comment, true, 2)},
      {"current, I at 33", FmtRecording(CurrentTrailer(iAt33)),
       want("00:00:03", iAt33.number, t.ext, t.callerId, t.comment, false, 0)},
      {"swapped", FmtRecording(SwappedTrailer(t)),
       want("00:00:03", t.number, t.ext, t.callerId, t.comment, false, 0)},
      {"short number", FmtRecording(ShortNumberTrailer(kept)),
       want("00:00:03", t.number, t.ext, t.callerId, t.comment, true, 0)},
      {"items, dialled", ItemRecording("note", 2, "5550001", "103"),
       want("00:00:02", "5550001", "103", "", "note", false, 0)},
      {"items, incoming, long comment cut", ItemRecording(longComment, 1, "5550002", "104"),
       want("00:00:02", "", "104", "5550002", longComment.substr(0, 100), false, 0)},
      {"items, empty comment", ItemRecording("", 2, "5550003", "105"),
       want("00:00:02", "5550003", "105", "", "", false, 0)},
      {"no items", BareItemRecording(8000), want("00:00:04", "", "", "", "", false, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(recFolder());
    Put("20260115", "Вход 1143015.wav", c.bytes);
    const auto got = Only(Day(20260115));
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, c.want);
  }
}

TEST_F(StoreScanTest, TrailerTextsKeepTheirBlanksOnTheWire) {
  Put("20260115", "L1120000.wav", FmtRecording(CurrentTrailer({})));
  CheckingChannel channel(locks());
  StoreMutexLock lock(locks());
  SendStoreScan(recFolder(), Day(20260115), lock, channel);
  ASSERT_EQ(channel.sends.size(), 1u);
  // number[35] after "yes", count, dateTime[30], line[30], duration[10]: 35 bytes of the
  // trailer's number slot, blanks and all.
  EXPECT_EQ(channel.sends[0].substr(20 + 70, 35), Pad("5551234", 35));
}

TEST_F(StoreScanTest, DurationIsTheSizeLessFortyFourOverTheByteRateOfAtLeastAThousand) {
  const std::string trailer = CurrentTrailer({});
  // Ten seconds at 8000 bytes per second, counting the header and the trailer in the size.
  Put("20260115", "L1120000.wav",
      FmtRecording(trailer, 8000, 44 + 80000 - FmtHeader(8000).size() - trailer.size()));
  EXPECT_EQ(Only(Day(20260115))->duration, "00:00:10");
  // A byte rate of 0 is timed at 1000 bytes per second: 5000 bytes of audio are 5 seconds.
  fs::remove_all(recFolder());
  Put("20260115", "L1120000.wav",
      FmtRecording(trailer, 0, 44 + 5000 - FmtHeader(0).size() - trailer.size()));
  EXPECT_EQ(Only(Day(20260115))->duration, "00:00:05");
}

TEST_F(StoreScanTest, ThePeriodEndsAtTimeToOnDateToAndStartsAtTimeFromOnDateFrom) {
  const std::string r = FmtRecording(CurrentTrailer({}));
  Put("20260113", "L1095959.wav", r);  // before timeFrom
  Put("20260113", "L1100000.wav", r);
  Put("20260114", "L1000000.wav", r);  // a day between: every time
  Put("20260114", "L1235959.wav", r);
  Put("20260115", "L1183000.wav", r);  // exactly timeTo
  Put("20260115", "L1183001.wav", r);  // a second later
  Put("20260116", "L1000000.wav", r);  // after dateTo
  Put("20260112", "L1235959.wav", r);  // before dateFrom
  std::set<std::string> times;
  for (const auto& rec : Scan(Period(20260113, 100000, 20260115, 183000)))
    times.insert(rec.dateTime);
  EXPECT_EQ(times, (std::set<std::string>{"13.01.2026 10:00:00", "14.01.2026 00:00:00",
                                          "14.01.2026 23:59:59", "15.01.2026 18:30:00"}));
}

TEST_F(StoreScanTest, APartIsSeenThroughItsOwnExtensionAndAWholeCallThroughAny) {
  Tags t;
  t.ext = "101,102";
  Put("20260115", "L1100000.wav", FmtRecording(CurrentTrailer(t, 1)));
  Put("20260115", "L1100100.wav", FmtRecording(CurrentTrailer(t, 2)));
  Put("20260115", "L1100200.wav", FmtRecording(CurrentTrailer(t, 0)));
  Put("20260115", "L1100300.wav", FmtRecording(CurrentTrailer(t, 3)));   // beyond the list
  Put("20260115", "L1100400.wav", FmtRecording(CurrentTrailer(t, -1)));  // negative
  StoreScanQuery q = Day(20260115);
  q.unrestricted = false;
  q.allowed = {"102"};
  std::set<std::string> seen;
  for (const auto& rec : Scan(q)) seen.insert(rec.dateTime + "/" + std::to_string(rec.partIndex));
  EXPECT_EQ(seen, (std::set<std::string>{"15.01.2026 10:01:00/2", "15.01.2026 10:02:00/0"}));

  q.unrestricted = true;
  q.byExt = true;
  q.exts = {"101"};
  seen.clear();
  for (const auto& rec : Scan(q)) seen.insert(rec.dateTime + "/" + std::to_string(rec.partIndex));
  EXPECT_EQ(seen, (std::set<std::string>{"15.01.2026 10:00:00/1", "15.01.2026 10:02:00/0"}));
}

TEST_F(StoreScanTest, ARecordingWithoutExtensionsIsSeenOnlyUnfilteredAndUnrestricted) {
  Tags t;
  t.ext = "";
  Put("20260115", "L1100000.wav", FmtRecording(CurrentTrailer(t)));
  Put("20260115", "L2100000.wav", BareItemRecording(8000));
  StoreScanQuery q = Day(20260115);
  EXPECT_EQ(Scan(q).size(), 2u);
  q.byExt = true;
  q.exts = {"101"};
  EXPECT_TRUE(Scan(q).empty());
  q = Day(20260115);
  q.unrestricted = false;
  q.allowed = {"101"};
  EXPECT_TRUE(Scan(q).empty());
}

TEST_F(StoreScanTest, TheOlderLayoutsExtensionIsComparedWhole) {
  Put("20260115", "L1100000.wav", ItemRecording("", 2, "1", " 101 "));
  Put("20260115", "L2100000.wav", ItemRecording("", 2, "1", "101,102"));
  StoreScanQuery q = Day(20260115);
  q.unrestricted = false;
  q.allowed = {"101", "102"};
  const auto only = Only(q);
  ASSERT_TRUE(only);
  EXPECT_EQ(only->line, "L1");
}

TEST_F(StoreScanTest, TheLineFilterAppliesOnlyWhenAskedForAndNamesLinesAsTheStoreDoes) {
  const std::string r = FmtRecording(CurrentTrailer({}));
  Put("20260115", "L1100000.wav", r);
  Put("20260115", "Ln01100000.wav", r);  // the line "Ln:1"
  StoreScanQuery q = Day(20260115);
  q.lines = {"L1"};
  EXPECT_EQ(Scan(q).size(), 2u);  // byLines off: the list is ignored
  q.byLines = true;
  const auto only = Only(q);
  ASSERT_TRUE(only);
  EXPECT_EQ(only->line, "L1");
  q.lines = {"Ln01"};
  ASSERT_TRUE(Only(q));
  EXPECT_EQ(Only(q)->line, "Ln01");
}

TEST_F(StoreScanTest, HiddenStrayAndDamagedEntriesAreSkippedAndTheWalkGoesOn) {
  const std::string good = FmtRecording(CurrentTrailer({}));
  Put("20260115", "L1100000.wav", good);
  Put("20260115", ".L1100100.wav", good);            // the manager's file in the making
  Put("20260115", "L1100200.wav.part", good);        // no ".wav" at the end
  Put("20260115", "notes.txt", "hello");             // stray
  Put("20260115", "L1ab0300.wav", good);             // no time in the name
  Put("20260115", "L1100400.wav", "RIFF");           // shorter than any header
  Put("20260115", "L1100500.wav", FmtHeader(8000));  // no room for a trailer
  std::string noNum = CurrentTrailer({});
  noNum.replace(1, 3, "XYZ");
  Put("20260115", "L1100600.wav", FmtRecording(noNum));
  // A length field far past the end of the file: the item is never read.
  std::string huge = ItemRecording("note", 2, "5550001", "103");
  huge.replace(52, 4, U32(0xFFFFFFF0u));
  Put("20260115", "L1100700.wav", huge);
  std::string hugePhone = ItemRecording("", 2, "5550001", "103");
  hugePhone.replace(52 + 4 + 16, 4, U32(0x7FFFFFFFu));
  Put("20260115", "L1100800.wav", hugePhone);
  fs::create_directories(recFolder() + "/VoiceData/20260115/L1100900.wav");  // a folder
  const std::string target = Put("20260114", "L1101000.wav", good);
  fs::create_symlink(target, recFolder() + "/VoiceData/20260115/L1101100.wav");
  ASSERT_EQ(::mkfifo((recFolder() + "/VoiceData/20260115/L1101200.wav").c_str(), 0600), 0);
  // Folders of eight characters that are not dates, and a day linked in, are passed over.
  Put("abcdefgh", "L1100000.wav", good);
  Put("20261340", "L1100000.wav", good);
  Put("20260116", "L1100000.wav", good);
  fs::create_directory_symlink(recFolder() + "/VoiceData/20260114",
                               recFolder() + "/VoiceData/20260117");

  std::set<std::string> seen;
  for (const auto& rec : Scan(Period(20260115, 0, 20261399, 235959))) seen.insert(rec.dateTime);
  EXPECT_EQ(seen, (std::set<std::string>{"15.01.2026 10:00:00", "16.01.2026 10:00:00"}));
}

}  // namespace
}  // namespace sn::server
