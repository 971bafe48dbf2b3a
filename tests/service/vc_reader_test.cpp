#include "service/vc_reader.h"

#include <gtest/gtest.h>

#include "reader_rig.h"
#include "stream_bytes.h"

namespace sn::test {
namespace {

namespace msg = service::reader_message;
using Presence = service::ReaderHost::Presence;
using Pair = std::pair<uint8_t, uint8_t>;

constexpr uint8_t kSilence = 0xD5;
constexpr Pair kQuiet{kSilence, kSilence};

class VcReaderTest : public ::testing::Test, public ReaderRig {
 protected:
  VcReaderTest() : ReaderRig(Family::kVC) {}

  // The periods' row frames in 640-byte blocks; the last block is filled with quiet periods.
  static std::vector<Answer> Blocks(const std::string& periods) {
    std::string s = periods;
    while (s.size() % 640) s += VcPeriod([](int) { return kQuiet; });
    return Answers(Cut(s.substr(0, s.size() - s.size() % 640), {640}));
  }
};

// A voice pair of period t that is never silence and never the marker.
Pair Voice(uint64_t t, int line) {
  return {static_cast<uint8_t>(1 + (t * 3 + line) % 200), static_cast<uint8_t>(1 + (t * 5) % 200)};
}

std::string Audio(uint64_t from, uint64_t to, int line, Pair (*pair)(uint64_t, int)) {
  std::string s;
  for (uint64_t t = from; t < to; ++t) {
    s += static_cast<char>(pair(t, line).first);
    s += static_cast<char>(pair(t, line).second);
  }
  return s;
}

// Line 1 (row 1, channel 1) speaks on both streams, then its B stream alone falls silent while A
// goes on; line 4 (row 2, channel 2) speaks on A only and never starts. The result is the same
// whatever order the rows come in.
TEST_F(VcReaderTest, ScriptedStreamGivesTheRecordingWhateverTheRowOrder) {
  const uint64_t speech = 1000, total = 1000 + 16383 + 100;
  for (const std::vector<int>& order :
       std::vector<std::vector<int>>{{1, 2, 3, 4}, {4, 3, 2, 1}, {2, 4, 1, 3}}) {
    SCOPED_TRACE(order[0]);
    std::filesystem::remove_all(dir / "TempData");
    std::filesystem::create_directory(dir / "TempData");
    std::string periods;
    for (uint64_t t = 0; t < total; ++t)
      periods += VcPeriod(
          [t, speech](int line) -> Pair {
            if (line == 1) return t < speech ? Voice(t, 1) : Pair{Voice(t, 1).first, kSilence};
            if (line == 4) return {Voice(t, 4).first, kSilence};
            return kQuiet;
          },
          order);
    RunReads(Blocks(periods));
    const auto recordings = Recordings();
    ASSERT_EQ(recordings.size(), 1u);
    const auto& r = recordings[0];
    EXPECT_EQ(r.name.size(), 45u);
    EXPECT_EQ(r.name[0], '0');
    EXPECT_EQ(r.name.substr(20), " ZOVRAK_VC100001 - 11.wav");
    // The 33rd voice pair is the first stored; the 16383rd silent B ends it, unstored.
    const std::string expected = Audio(32, speech, 1, Voice) + [&] {
      std::string s;
      for (uint64_t t = speech; t < speech + 16382; ++t)
        s += {static_cast<char>(Voice(t, 1).first), static_cast<char>(kSilence)};
      return s;
    }();
    EXPECT_EQ(r.audio.size(), expected.size());
    EXPECT_TRUE(r.audio == expected);
    EXPECT_EQ(Le32At(r.header, 4), expected.size() + 38);
    EXPECT_EQ(Le32At(r.header, 42), expected.size());
    EXPECT_EQ(
        r.header.substr(8, 30),
        std::string("WAVEfmt \x12\0\0\0\x06\0\x02\0\x40\x1F\0\0\x80\x3E\0\0\x02\0\x08\0\0\0", 30));
  }
  EXPECT_EQ(ReadWholeFile(dir / "count.txt"), "4 2000");
  EXPECT_EQ(Peek(kSlot, slot::kVcQuality, 1), std::string(1, '\0')) << "no quality";
}

// The steps of "count.txt": the shortest speech that starts a line and the shortest silence
// that ends it. An unusable file gives the defaults and one log line.
TEST_F(VcReaderTest, StepsFromCountTxt) {
  struct Case {
    const char* file;  // nullptr: no file
    uint64_t voice, silence;
    size_t recordings;
    bool logged;
  };
  const Case cases[] = {
      {nullptr, 33, 16383, 1, false}, {nullptr, 32, 16383, 0, false},
      {nullptr, 33, 16382, 1, false},  // not ended: handed over at the end of the stream
      {"8 1000", 65, 8192, 1, false}, {"8 1000", 64, 8192, 0, false},
      {"42000", 33, 16383, 1, true},  {"0 2000", 33, 16383, 1, true},
      {"4 0", 32, 16383, 0, true},    {"4 2000 junk", 33, 16383, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file ? c.file : "none") + " " + std::to_string(c.voice) + " " +
                 std::to_string(c.silence));
    std::filesystem::remove_all(dir / "TempData");
    std::filesystem::create_directory(dir / "TempData");
    std::remove((dir / "SNService.log").c_str());
    std::remove((dir / "count.txt").c_str());
    if (c.file) WriteWholeFile(dir / "count.txt", c.file);
    std::string periods;
    for (uint64_t t = 0; t < c.voice + c.silence; ++t)
      periods +=
          VcPeriod([&](int line) { return line == 3 && t < c.voice ? Voice(t, 3) : kQuiet; });
    const bool ended = c.silence >= (c.file && std::string(c.file) == "8 1000" ? 8192u : 16383u);
    RunReads(Blocks(periods));
    const auto recordings = Recordings();
    ASSERT_EQ(recordings.size(), c.recordings);
    EXPECT_EQ(LogCount(msg::kBadCountFile), c.logged ? 1 : 0);
    if (c.recordings == 0) continue;
    const uint64_t first = c.voice - 1;  // the start pair is the last voice pair
    const size_t silent = ended ? c.silence - 1 : c.silence + 100;  // filler periods follow
    EXPECT_EQ(recordings[0].name.substr(39), "21.wav");
    EXPECT_EQ(recordings[0].audio.substr(0, 2), Audio(first, first + 1, 3, Voice));
    if (ended) {
      EXPECT_EQ(recordings[0].audio.size(), 2 * (1 + silent));
    }
  }
}

TEST_F(VcReaderTest, RowLinesAreFlushedTogether) {
  // Line 1 starts at period 32; line 2 at period 5032. At line 1's 8000th stored pair (period
  // 8031) both files are written: line 2 with its 2999 pairs, its pair of that period not yet
  // stored.
  std::string periods;
  for (uint64_t t = 0; t < 8100; ++t)
    periods += VcPeriod([t](int line) {
      if (line == 1 || (line == 2 && t >= 5000)) return Voice(t, line);
      return kQuiet;
    });
  std::map<size_t, std::vector<uintmax_t>> sizes;
  onRead = [&](size_t index) {
    for (const std::string& name : ListFolder(dir / "TempData"))
      sizes[index].push_back(std::filesystem::file_size(dir / ("TempData/" + name)));
  };
  RunReads(Blocks(periods));
  // 24 bytes per period: period 8031 ends at byte 192768, within block 301.
  EXPECT_EQ(sizes[301], (std::vector<uintmax_t>{46, 46}));
  EXPECT_EQ(sizes[302], (std::vector<uintmax_t>{46 + 16000, 46 + 5998}));
}

TEST_F(VcReaderTest, ReadResults) {
  std::string periods;
  for (uint64_t t = 0; t < 800; ++t) periods += VcPeriod([t](int line) { return Voice(t, line); });
  const std::vector<Answer> blocks = Blocks(periods);  // 30 blocks
  struct Case {
    const char* name;
    std::vector<Answer> middle;  // after block 10
    ReadResult end;
    Presence presence;
    std::vector<std::string> calls;
  };
  const std::string s = serial;
  const std::vector<Case> cases = {
      {"short blocks are dropped",
       {{std::string(500, '\x01')}, {std::string(639, '\xFF')}},
       {kReadIoError, 0},
       Presence::kPresent,
       {"lookup " + s, "disable " + s, "enable " + s, "ended " + s}},
      {"an empty read pauses",
       {{""}},
       {kReadOtherError, 0},
       Presence::kAbsent,
       {"lookup " + s, "ended " + s}},
      {"an error right after an empty read",
       {},
       {kReadIoError, 0},
       Presence::kPresent,
       {"ended " + s}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(dir / "TempData");
    std::filesystem::create_directory(dir / "TempData");
    std::remove((dir / "SNService.log").c_str());
    Poke(kSlot, slot::kConnected, "+");
    host.calls.clear();
    host.presence = c.presence;
    std::vector<Answer> answers(blocks.begin(), blocks.begin() + 10);
    answers.insert(answers.end(), c.middle.begin(), c.middle.end());
    answers.insert(answers.end(), blocks.begin() + 10, blocks.end());
    const bool emptyLast = c.calls.size() == 1;
    if (emptyLast) answers.push_back({""});
    long long emptyAt = -1, after = -1;
    onRead = [&](size_t index) {
      if (index == 10) emptyAt = NowMs();
      if (index == 11) after = NowMs();
    };
    RunReads(answers, c.end);
    EXPECT_EQ(host.calls, c.calls);
    EXPECT_EQ(port->closes, 1);
    EXPECT_EQ(LogCount(msg::kTransferError), 0) << "VC writes no transfer error";
    EXPECT_EQ(LogCount(msg::kEmptyRead), c.middle.size() == 1 || emptyLast ? 1 : 0);
    EXPECT_EQ(Peek(kSlot, slot::kConnected, 1), "-");
    if (c.middle.size() == 1) {
      EXPECT_GE(after - emptyAt, 5000);
    }
    // Every line records; the dropped and empty reads lose nothing of the stream. A row is
    // taken at the next marker, so the last period's row 4 is not.
    const auto recordings = Recordings();
    ASSERT_EQ(recordings.size(), 8u);
    EXPECT_TRUE(recordings[0].audio == Audio(32, 800, 1, Voice));
    EXPECT_TRUE(recordings[7].audio == Audio(32, 799, 8, Voice));
  }
}

TEST_F(VcReaderTest, StopHandsOverTheOpenRecordings) {
  std::string periods;
  for (uint64_t t = 0; t < 800; ++t)
    periods += VcPeriod([t](int line) { return line == 5 ? Voice(t, 5) : kQuiet; });
  std::stop_source stop;
  onRead = [&](size_t index) {
    if (index == 20) stop.request_stop();
  };
  RunReads(Blocks(periods), {kReadIoError, 0}, &stop);
  EXPECT_EQ(host.calls, std::vector<std::string>{"ended " + serial});
  EXPECT_EQ(Peek(kSlot, slot::kConnected, 1), "+");
  const auto recordings = Recordings();
  ASSERT_EQ(recordings.size(), 1u);
  EXPECT_EQ(recordings[0].name.substr(39), "31.wav");
  // The block read as the stop came is still parsed: 21 blocks, 560 periods.
  EXPECT_TRUE(recordings[0].audio == Audio(32, 560, 5, Voice));
}

}  // namespace
}  // namespace sn::test
