#include <gtest/gtest.h>

#include "va_reader_harness.h"

namespace sn::test {
namespace {

namespace msg = service::reader_message;
using Presence = service::ReaderHost::Presence;

// An active pair that is never the idle pair 0x55 0xD5 and never a marker.
std::pair<uint8_t, uint8_t> Voice(uint64_t frame) {
  return {static_cast<uint8_t>(1 + frame % 200), static_cast<uint8_t>(2 + frame % 100)};
}
std::pair<uint8_t, uint8_t> Idle() {
  return {0x55, 0xD5};
}

std::string Pairs(uint64_t from, uint64_t to, std::pair<uint8_t, uint8_t> (*pair)(uint64_t)) {
  std::string s;
  for (uint64_t f = from; f < to; ++f) {
    s += static_cast<char>(pair(f).first);
    s += static_cast<char>(pair(f).second);
  }
  return s;
}

TEST_F(VaReaderTest, IdleToneIdleGivesOneRecordingOfExactlyTheVoxFrames) {
  struct Case {
    uint64_t activeFrames;
    bool recorded;
  };
  // From rest a line starts on its 3178th active frame; 3177 are not enough.
  for (const Case c : {Case{10000, true}, Case{3178, true}, Case{3177, false}}) {
    SCOPED_TRACE(c.activeFrames);
    std::filesystem::remove_all(dir / "TempData");
    std::filesystem::create_directory(dir / "TempData");
    NameLine(1, "Reception");
    NameLine(2, "");                          // blank: not recorded
    NameLine(3, std::string("\0Hidden", 7));  // nothing before the first NUL
    NameLine(4, "\x01\x1F\t ");               // control codes and blanks only
    const uint64_t from = 100, to = 100 + c.activeFrames;
    VaStreamPlan plan;
    plan.frames = to + 9000;
    plan.pair = [&](uint64_t f, int line) {
      return line <= 4 && f >= from && f < to ? Voice(f) : Idle();
    };
    RunReader(plan);
    const auto recordings = Recordings();
    if (!c.recorded) {
      EXPECT_TRUE(recordings.empty());
      continue;
    }
    ASSERT_EQ(recordings.size(), 1u);
    const Recording& r = recordings[0];
    EXPECT_EQ(r.name.size(), 44u);
    EXPECT_EQ(r.name[0], '0');
    EXPECT_EQ(r.name.substr(20), " ZOVRAK_VA100001 - 1.wav");
    // The 3178th active frame is the first stored; the 8192nd idle frame stops the call.
    const std::string expected =
        Pairs(from + 3177, to, Voice) + Pairs(0, 8191, [](uint64_t) { return Idle(); });
    EXPECT_EQ(r.audio.size(), expected.size());
    EXPECT_TRUE(r.audio == expected);
    EXPECT_EQ(Le32At(r.header, 42), expected.size());
    EXPECT_EQ(Le32At(r.header, 4), expected.size() + 38);
  }
}

TEST_F(VaReaderTest, NoIdlePairRecordsNothing) {
  SetIdlePair(0, 0);
  NameLine(1, "Reception");
  VaStreamPlan plan;
  plan.frames = 20000;
  plan.pair = [](uint64_t f, int) { return Voice(f); };
  RunReader(plan);
  EXPECT_TRUE(Recordings().empty());
}

TEST_F(VaReaderTest, SignalAndLinkQualityGoToTheSlot) {
  std::map<uint64_t, std::string> seen;
  VaStreamPlan plan;
  plan.frames = 160001;
  plan.pair = [](uint64_t, int) { return Idle(); };
  plan.onRead = [&](uint64_t index) {
    if (index == 1 || index == 80000 || index == 160000)
      seen[index] = Peek(kSlot, 25, 1) + std::to_string(uint8_t(Peek(kSlot, 44, 1)[0]));
  };
  RunReader(plan);
  EXPECT_EQ(seen[1], "+100");
  // The first block never counts as good: 79999 of 80000, then a full period.
  EXPECT_EQ(seen[80000], "+99");
  EXPECT_EQ(seen[160000], "+100");
  EXPECT_EQ(Peek(kSlot, 25, 1), "-") << "the end writes no signal";
  EXPECT_EQ(Peek(0, 25, 1), "-") << "the other recorder's slot is not touched";
  EXPECT_EQ(Peek(0, 44, 1), std::string(1, char(100)));
}

TEST_F(VaReaderTest, LearningWritesTheMostFrequentPairAndClearsTheRequest) {
  using Pair = std::pair<uint8_t, uint8_t>;
  struct Case {
    const char* name;
    bool named;
    std::function<Pair(uint64_t, int)> pair;
    std::string file;  // "" = no file
  };
  const Pair x{0x10, 0x20}, y{0x30, 0x40};
  const std::vector<Case> cases = {
      {"tie goes to the pair of the lower line", true,
       [&](uint64_t, int line) { return line == 3   ? x
                                        : line == 7 ? y
                                                    : Idle(); }, "\x10\x20"},
      {"tie, other way round", true,
       [&](uint64_t, int line) { return line == 3   ? y
                                        : line == 7 ? x
                                                    : Idle(); }, "\x30\x40"},
      {"majority", true,
       [&](uint64_t f, int line) { return line == 3   ? (f % 2 ? x : y)
                                          : line == 7 ? y
                                                      : Idle(); },
       "\x30\x40"},
      {"no named line", false, [&](uint64_t, int) { return x; }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir / kSerial);
    for (int n = 1; n <= 30; ++n) NameLine(n, "");
    if (c.named) {
      NameLine(3, "Three");
      NameLine(7, "Seven");
    }
    Poke(kSlot, 63, "+");
    std::string requestWhileLearning;
    VaStreamPlan plan;
    plan.frames = 8002 + 3000;  // 8001 good frames after the first block, then a while more
    plan.pair = c.pair;
    plan.onRead = [&](uint64_t index) {
      if (index == 8001) requestWhileLearning = Peek(kSlot, 63, 1);
    };
    RunReader(plan);
    EXPECT_EQ(requestWhileLearning, "+");
    EXPECT_EQ(Peek(kSlot, 63, 1), "-");
    if (c.file.empty()) {
      EXPECT_FALSE(FileExists(dir / kSerial));
    } else {
      EXPECT_EQ(ReadWholeFile(dir / kSerial), c.file);
    }
    // While learning no line starts; 3000 frames after it are too few to start one.
    EXPECT_TRUE(Recordings().empty());
  }
}

TEST_F(VaReaderTest, EmptyReadResetsPausesAndLearnsAnew) {
  NameLine(1, "Reception");
  std::map<uint64_t, std::string> signal;
  std::map<uint64_t, long long> timeMs;
  VaStreamPlan plan;
  plan.frames = 9000;
  plan.pair = [](uint64_t, int) { return Idle(); };
  plan.specials[5] = ReadResult{kReadOk, 0};
  plan.onRead = [&](uint64_t index) {
    if (index == 5 || index == 6 || index == 7) {
      signal[index] = Peek(kSlot, 25, 1);
      timeMs[index] = std::chrono::duration_cast<std::chrono::milliseconds>(
                          clock.Monotonic().time_since_epoch())
                          .count();
    }
  };
  RunReader(plan);
  EXPECT_EQ(signal[5], "+");
  EXPECT_EQ(signal[6], "-");
  EXPECT_EQ(signal[7], "+");
  EXPECT_GE(timeMs[6] - timeMs[5], 3000);
  EXPECT_EQ(port->resets, 1);
  EXPECT_EQ(LogCount(msg::kEmptyRead), 1);
  // No learn request, yet the pair is learned after the reset.
  EXPECT_EQ(ReadWholeFile(dir / kSerial), "\x55\xD5");
}

TEST_F(VaReaderTest, EndAfterTheIoError) {
  struct Case {
    const char* name;
    Presence presence;
    bool emptyReadBefore;
    bool closeSucceeds;
    std::vector<std::string> calls;
    const char* message;  // the last message, or ""
  };
  const std::string s = kSerial;
  const std::vector<Case> cases = {
      {"still listed: power cycle",
       Presence::kPresent,
       false,
       true,
       {"lookup " + s, "disable " + s, "enable " + s, "ended " + s},
       msg::kPowerCycle},
      {"gone", Presence::kAbsent, false, true, {"lookup " + s, "ended " + s}, msg::kDeviceGone},
      {"list not had", Presence::kUnknown, false, false, {"lookup " + s, "ended " + s}, ""},
      {"right after an empty read", Presence::kPresent, true, true, {"ended " + s}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove((dir / "SNService.log").c_str());
    host.calls.clear();
    host.callTimesMs.clear();
    host.presence = c.presence;
    Poke(kSlot, 3, "+");
    long long endStartMs = -1;
    VaStreamPlan plan;
    plan.frames = 50;
    plan.pair = [](uint64_t, int) { return Idle(); };
    if (c.emptyReadBefore) plan.specials[50] = ReadResult{kReadOk, 0};
    plan.onRead = [&](uint64_t index) {
      if (index == (c.emptyReadBefore ? 51u : 50u))
        endStartMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                         clock.Monotonic().time_since_epoch())
                         .count();
    };
    // The port is built inside RunReader; its close result is set through the plan's hook.
    plan.onRead = [&, hook = plan.onRead](uint64_t index) {
      if (index == 0) port->closeSucceeds = c.closeSucceeds;
      hook(index);
    };
    RunReader(plan);
    EXPECT_EQ(host.calls, c.calls);
    EXPECT_EQ(port->closes, 1);
    EXPECT_EQ(LogCount(msg::kTransferError), 1);
    EXPECT_EQ(LogCount(msg::kHandleError), c.closeSucceeds ? 0 : 1);
    EXPECT_EQ(LogCount(msg::kPowerCycle), c.presence == Presence::kPresent && !c.emptyReadBefore);
    EXPECT_EQ(LogCount(msg::kDeviceGone), c.presence == Presence::kAbsent ? 1 : 0);
    EXPECT_EQ(Peek(kSlot, 3, 1), "-") << "marked absent";
    EXPECT_EQ(Peek(kSlot, 25, 1), "-") << "no signal";
    if (!c.emptyReadBefore) {
      EXPECT_GE(host.callTimesMs[0] - endStartMs, 5000) << "the look-up waits 5 s";
      if (c.presence == Presence::kPresent) {
        EXPECT_GE(host.callTimesMs[2] - host.callTimesMs[1], 3000);
      }
    }
  }
}

TEST_F(VaReaderTest, OtherFailuresEndTheReaderOnlyWhenTheyRepeatTenTimes) {
  for (const int failures : {9, 10}) {
    SCOPED_TRACE(failures);
    host.calls.clear();
    uint64_t lastRead = 0;
    VaStreamPlan plan;
    plan.frames = 100;
    plan.pair = [](uint64_t, int) { return Idle(); };
    for (int i = 0; i < failures; ++i) plan.specials[20 + i] = ReadResult{kReadOtherError, 0};
    plan.specials[10] = ReadResult{kReadOk, 10};  // a short block is dropped and reading goes on
    plan.onRead = [&](uint64_t index) { lastRead = index; };
    RunReader(plan);
    if (failures == 9) {
      EXPECT_EQ(lastRead, 100u + 9 + 1) << "read to the stream's end";
    } else {
      EXPECT_EQ(lastRead, 29u) << "the tenth failure in a row ends it";
    }
    EXPECT_EQ(host.calls.front(), std::string("lookup ") + kSerial);
  }
}

TEST_F(VaReaderTest, StopHandsOverTheOpenRecording) {
  NameLine(1, "Reception");
  std::stop_source stop;
  VaStreamPlan plan;
  plan.frames = 1000000;
  plan.pair = [](uint64_t f, int line) { return line == 1 ? Voice(f) : Idle(); };
  plan.onRead = [&](uint64_t index) {
    if (index == 6000) stop.request_stop();
  };
  RunReader(plan, &stop);
  EXPECT_EQ(host.calls, std::vector<std::string>{std::string("ended ") + kSerial});
  EXPECT_EQ(port->closes, 1);
  EXPECT_EQ(Peek(kSlot, 3, 1), "+") << "a stop leaves the slot as it is";
  const auto recordings = Recordings();
  ASSERT_EQ(recordings.size(), 1u);
  EXPECT_EQ(recordings[0].name[0], '0');
  // Frames 3178 to 6000 were stored (the first frame never counts).
  const std::string expected = Pairs(3178, 6001, Voice);
  EXPECT_TRUE(recordings[0].audio == expected);
  EXPECT_EQ(Le32At(recordings[0].header, 42), expected.size());
}

TEST_F(VaReaderTest, WithoutASlotTheReaderLogsOnceAndEnds) {
  Poke(kSlot, 5, "ZOVRAK_VA100002");
  bool read = false;
  VaStreamPlan plan;
  plan.onRead = [&](uint64_t) { read = true; };
  RunReader(plan);
  EXPECT_FALSE(read);
  EXPECT_EQ(LogCount(msg::kNoSlot), 1);
  EXPECT_EQ(port->closes, 1);
  EXPECT_EQ(host.calls, std::vector<std::string>{std::string("ended ") + kSerial});
}

}  // namespace
}  // namespace sn::test
