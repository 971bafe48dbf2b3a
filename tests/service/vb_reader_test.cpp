#include "service/vb_reader.h"

#include <gtest/gtest.h>

#include "reader_rig.h"
#include "stream_bytes.h"

namespace sn::test {
namespace {

namespace msg = service::reader_message;
using Presence = service::ReaderHost::Presence;

class VbReaderTest : public ::testing::Test, public ReaderRig {
 protected:
  VbReaderTest() : ReaderRig(Family::kVB) {}
};

// A sample that tells frame, cycle and line apart and is never the marker.
uint8_t Sample(int frame, int cycle, int line) {
  return static_cast<uint8_t>(1 + (frame * 7 + cycle * 3 + line * 50) % 250);
}

std::string Stream(const std::vector<uint8_t>& states) {
  std::string s;
  for (size_t k = 0; k < states.size(); ++k)
    s += VbFrame(states[k], [k](int j, int line) { return Sample(static_cast<int>(k), j, line); });
  return s;
}

std::string LineAudio(int line, const std::vector<int>& frames) {
  std::string audio;
  for (int k : frames)
    for (int j = 0; j < 256; ++j) audio += static_cast<char>(Sample(k, j, line));
  return audio;
}

// Lines 1 and 2 named, line 3 blank, line 4 all zero bytes. Line 2 drops out for one frame
// and comes back; line 3 is active throughout but never recorded, its samples consumed so
// that the others stay in step.
TEST_F(VbReaderTest, ScriptedStreamGivesTheRecordingsWhereverTheBlocksAreCut) {
  NameLine(1, "One");
  NameLine(2, "Two");
  NameLine(4, std::string(16, '\0'));
  //                                       0     1     2     3     4     5     6     7     8
  const std::string stream = Stream({0x00, 0x0F, 0x0F, 0x0D, 0x0F, 0x0D, 0x0C, 0x08, 0x00, 0x00});
  // Every cut: whole blocks, every marker last in its block, borders between marker and
  // state byte, inside frames and inside cycles.
  const std::vector<std::vector<size_t>> cuts = {{1028}, {1}, {2}, {3, 5}, {7}, {513}, {1027}};
  for (const auto& cut : cuts) {
    SCOPED_TRACE(cut[0]);
    std::filesystem::remove_all(dir / "TempData");
    std::filesystem::create_directory(dir / "TempData");
    RunReads(Answers(Cut(stream, cut)));
    const auto recordings = Recordings();
    ASSERT_EQ(recordings.size(), 2u);
    // Line 1 starts at its second active frame (2) and ends at its second inactive one (7).
    // Line 2 keeps recording through the one frame it is missing (3) and ends at frame 6.
    const std::string audio[2] = {LineAudio(1, {2, 3, 4, 5}), LineAudio(2, {2, 4})};
    for (int i = 0; i < 2; ++i) {
      const auto& r = recordings[i];
      SCOPED_TRACE(r.name);
      EXPECT_EQ(r.name.size(), 44u);
      EXPECT_EQ(r.name[0], '0');
      EXPECT_EQ(r.name.substr(20), " ZOVRAK_VB100001 - " + std::to_string(i + 1) + ".wav");
      EXPECT_EQ(r.audio.size(), audio[i].size());
      EXPECT_TRUE(r.audio == audio[i]);
      EXPECT_EQ(r.header.substr(0, 4), "RIFF");
      EXPECT_EQ(Le32At(r.header, 4), audio[i].size() + 36);
      EXPECT_EQ(
          r.header.substr(8, 28),
          std::string("WAVEfmt \x10\0\0\0\x01\0\x01\0\x40\x1F\0\0\x40\x1F\0\0\x01\0\x08\0", 28));
      EXPECT_EQ(r.header.substr(36, 4), "data");
      EXPECT_EQ(Le32At(r.header, 40), audio[i].size());
    }
  }
}

// The state byte 0xFE (lines 2, 3, 4) right after a marker is the state byte, never a second
// marker, also when a block border lies between the two.
TEST_F(VbReaderTest, StateByteThatLooksLikeAMarker) {
  NameLine(2, "Two");
  const std::string stream = Stream({0xFE, 0xFE, 0xFE, 0x00, 0x00});
  for (const auto& cut : std::vector<std::vector<size_t>>{{1028}, {1, 769}, {769}}) {
    SCOPED_TRACE(cut.size());
    std::filesystem::remove_all(dir / "TempData");
    std::filesystem::create_directory(dir / "TempData");
    RunReads(Answers(Cut(stream, cut)));
    const auto recordings = Recordings();
    ASSERT_EQ(recordings.size(), 1u);
    EXPECT_TRUE(recordings[0].audio == LineAudio(2, {1, 2}));
  }
}

TEST_F(VbReaderTest, LinkQualityOfEach300Frames) {
  struct Case {
    const char* name;
    int badFrames;  // among the first 300 markers
    int quality;
  };
  const Case cases[] = {
      {"all whole", 0, 100}, {"three short or long", 3, 99}, {"only the first", 299, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Poke(kSlot, slot::kVbQuality, "\x32");
    std::vector<std::string> frames;
    // The first marker closes no frame: it counts as whole.
    for (int k = 0; k < 300; ++k) {
      const bool bad = k > 0 && k <= c.badFrames;
      frames.push_back(VbFrame(
          0x01, [](int, int) { return 0x40; }, bad ? 255 + 2 * (k % 2) : 256));
    }
    std::string atPeriodEnd, before;
    onRead = [&](size_t index) {
      if (index == 299) before = Peek(kSlot, slot::kVbQuality, 1);
      if (index == 300) atPeriodEnd = Peek(kSlot, slot::kVbQuality, 1);
    };
    frames.push_back(VbFrame(0x01, [](int, int) { return 0x40; }));  // its marker ends frame 299
    RunReads(Answers(frames));
    EXPECT_EQ(before, "\x32");
    EXPECT_EQ(atPeriodEnd, std::string(1, char(c.quality)));
  }
}

TEST_F(VbReaderTest, QualityIsWrittenOnlyWhenItChanges) {
  std::vector<std::string> frames(601, VbFrame(0x03, [](int, int) { return 0x40; }));
  onRead = [&](size_t index) {
    if (index == 301) Poke(kSlot, slot::kVbQuality, "\x4D");  // someone else's write
  };
  RunReads(Answers(frames));
  EXPECT_EQ(Peek(kSlot, slot::kVbQuality, 1), "\x4D") << "100 again is not written";
  EXPECT_EQ(Peek(0, slot::kVbQuality, 1), "\x64") << "the other recorder's slot";
}

// A recording line's file grows once per 8000 cycles. Cycles count from the first marker,
// which adds a frame's 256 as no samples flow yet: frame k ends at 256 + 256 (k + 1) cycles, so
// the flushes come 64 cycles into frame 30 and 128 cycles into frame 61.
TEST_F(VbReaderTest, FlushesEvery8000Cycles) {
  NameLine(1, "One");
  std::vector<std::string> frames(70, VbFrame(0x01, [](int, int) { return 0x40; }));
  std::map<size_t, uintmax_t> sizes;
  onRead = [&](size_t index) {
    for (const std::string& name : ListFolder(dir / "TempData"))
      sizes[index] = std::filesystem::file_size(dir / ("TempData/" + name));
  };
  RunReads(Answers(frames));
  // Frame k is read at index k; recording starts with frame 1.
  EXPECT_EQ(sizes[30], 44u);
  EXPECT_EQ(sizes[31], 44u + 29 * 256 + 64);
  EXPECT_EQ(sizes[61], 44u + 29 * 256 + 64);
  EXPECT_EQ(sizes[62], 44u + 29 * 256 + 64 + 8000);
}

TEST_F(VbReaderTest, ReadResults) {
  struct Case {
    const char* name;
    std::vector<Answer> before;  // after 3 frames of line 1
    ReadResult end;
    Presence presence;
    std::vector<std::string> calls;
    int emptyReads;
  };
  const std::string s = serial;
  const std::vector<Case> cases = {
      {"the I/O error, still listed",
       {},
       {kReadIoError, 0},
       Presence::kPresent,
       {"lookup " + s, "disable " + s, "enable " + s, "ended " + s},
       0},
      {"another failure ends it too",
       {},
       {kReadOtherError, 0},
       Presence::kAbsent,
       {"lookup " + s, "ended " + s},
       0},
      {"an empty read, then more frames",
       {{""}, {VbFrame(0x01, [](int, int) { return 1; })}},
       {kReadIoError, 0},
       Presence::kAbsent,
       {"lookup " + s, "ended " + s},
       1},
      {"an error right after an empty read",
       {{""}},
       {kReadIoError, 0},
       Presence::kPresent,
       {"ended " + s},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove((dir / "SNService.log").c_str());
    std::filesystem::remove_all(dir / "TempData");
    std::filesystem::create_directory(dir / "TempData");
    Poke(kSlot, slot::kConnected, "+");
    host.calls.clear();
    host.callTimesMs.clear();
    host.presence = c.presence;
    NameLine(1, "One");
    std::vector<Answer> answers(3, Answer{VbFrame(0x01, [](int, int) { return 9; })});
    answers.insert(answers.end(), c.before.begin(), c.before.end());
    long long lastReadMs = 0, emptyReadMs = -1;
    onRead = [&](size_t index) {
      lastReadMs = NowMs();
      if (index == 3) emptyReadMs = lastReadMs;
    };
    RunReads(answers, c.end);
    EXPECT_EQ(host.calls, c.calls);
    EXPECT_EQ(port->closes, 1);
    EXPECT_EQ(port->resets, c.emptyReads);
    EXPECT_EQ(LogCount(msg::kEmptyRead), c.emptyReads);
    EXPECT_EQ(LogCount(msg::kTransferError), 1);
    EXPECT_EQ(Peek(kSlot, slot::kConnected, 1), "-");
    if (c.emptyReads) {
      EXPECT_GE(lastReadMs - emptyReadMs, 3000) << "3 s after an empty read";
    }
    if (c.calls.size() > 1) {
      EXPECT_GE(host.callTimesMs[0] - lastReadMs, 5000);
    }
    // The open recording is finished and handed over with what it had.
    const auto recordings = Recordings();
    ASSERT_EQ(recordings.size(), 1u);
    EXPECT_EQ(recordings[0].name[0], '0');
    // Frames 1 and 2 of the three, and the one after the empty read.
    std::string expected(2 * 256, '\x09');
    if (c.before.size() == 2) expected += std::string(256, '\x01');
    EXPECT_EQ(recordings[0].audio, expected);
  }
}

TEST_F(VbReaderTest, StopHandsOverTheOpenRecordingAndNoSlotEndsAtOnce) {
  NameLine(3, "Three");
  std::stop_source stop;
  std::vector<std::string> frames(10, VbFrame(0x04, [](int, int) { return 7; }));
  onRead = [&](size_t index) {
    if (index == 5) stop.request_stop();
  };
  RunReads(Answers(frames), {kReadIoError, 0}, &stop);
  EXPECT_EQ(host.calls, std::vector<std::string>{"ended " + serial});
  EXPECT_EQ(Peek(kSlot, slot::kConnected, 1), "+");
  auto recordings = Recordings();
  ASSERT_EQ(recordings.size(), 1u);
  EXPECT_EQ(recordings[0].audio, std::string(5 * 256, '\x07'));  // frames 1 to 5

  host.calls.clear();
  Poke(kSlot, slot::kSerial, "ZOVRAK_VB100002");
  bool read = false;
  onRead = [&](size_t) { read = true; };
  RunReads({});
  EXPECT_FALSE(read);
  EXPECT_EQ(LogCount(msg::kNoSlot), 1);
  EXPECT_EQ(host.calls, std::vector<std::string>{"ended " + serial});
}

}  // namespace
}  // namespace sn::test
