#include <gtest/gtest.h>

#include <algorithm>

#include "reader_rig.h"
#include "tools/stream_generator.h"

namespace sn::test {
namespace {

// A stereo A-law WAV whose codes are never exact silence (0xD5) nor the marker.
std::string AlawWav() {
  std::string alaw;
  for (int i = 0; i < 12000; ++i) {
    alaw += static_cast<char>(1 + i % 200);
    alaw += static_cast<char>(1 + (i * 7) % 200);
  }
  auto le = [](uint32_t v) {
    return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
  };
  return "RIFF" + le(36 + alaw.size()) + "WAVEfmt " + le(16) + std::string("\x06\x00\x02\x00", 4) +
         le(8000) + le(16000) + std::string("\x02\x00\x08\x00", 4) + "data" + le(alaw.size()) +
         alaw;
}

struct Expected {
  int line;
  uint64_t start, frames;  // sample periods of the recording
};

// Runs the family's reader over the generator's whole stream (in the reader's block size) and
// compares every recording, grouped by line, with the generator's bytes.
void RoundTrip(ReaderRig& rig, const std::string& script, tools::GeneratorOptions options,
               std::vector<Expected> calls) {
  std::string error;
  const auto parsed = tools::ParseCallScript(script, rig.dir.path(), &error);
  ASSERT_TRUE(parsed) << error;
  auto generator = tools::MakeStreamGenerator(rig.family, *parsed, options, &error);
  ASSERT_TRUE(generator) << error;
  rig.RunOn([&](uint8_t* buffer, size_t length) {
    const size_t n = generator->Read(buffer, length);
    return n ? ReadResult{kReadOk, n} : ReadResult{kReadIoError, 0};
  });
  std::vector<ReaderRig::Recording> recordings = rig.Recordings();
  ASSERT_EQ(recordings.size(), calls.size());
  auto lineOf = [](const ReaderRig::Recording& r) { return std::stoi(r.name.substr(39)); };
  std::stable_sort(recordings.begin(), recordings.end(),
                   [&](const auto& a, const auto& b) { return lineOf(a) < lineOf(b); });
  for (size_t i = 0; i < calls.size(); ++i) {
    SCOPED_TRACE(recordings[i].name);
    EXPECT_EQ(recordings[i].name[0], '0');
    EXPECT_EQ(lineOf(recordings[i]), calls[i].line);
    const std::vector<uint8_t> want = generator->LineBytes(
        rig.family == Family::kVC ? (calls[i].line / 10 - 1) * 2 + calls[i].line % 10
                                  : calls[i].line,
        calls[i].start, calls[i].frames);
    EXPECT_EQ(recordings[i].audio.size(), want.size());
    EXPECT_TRUE(std::equal(want.begin(), want.end(), recordings[i].audio.begin(),
                           recordings[i].audio.end(),
                           [](uint8_t a, char b) { return a == static_cast<uint8_t>(b); }));
  }
}

// VB: a call from sample period S to S + L makes frames ceil(S/256) .. ceil((S+L)/256) - 1
// active; the recording holds the frames after the first active one.
TEST(GeneratorRoundTrip, VbStreamGivesTheScriptsCalls) {
  ReaderRig rig(Family::kVB);
  WriteWholeFile(rig.dir / "call.wav", AlawWav());
  for (int n : {1, 3, 4}) rig.NameLine(n, "Line " + std::to_string(n));
  auto frames = [](uint64_t s, uint64_t l) {
    const uint64_t a = (s + 255) / 256, b = (s + l + 255) / 256;
    return Expected{0, 256 * (a + 1), 256 * (b - a - 1)};
  };
  std::vector<Expected> calls = {frames(4000, 24000), frames(48000, 8000), frames(8000, 16000),
                                 frames(1600, 12000)};
  const int lines[] = {1, 1, 3, 4};
  for (size_t i = 0; i < calls.size(); ++i) calls[i].line = lines[i];
  RoundTrip(rig,
            "line=1 start=0.5 length=3 tone=440\n"
            "line=3 start=1 length=2 dtmf=159#\n"
            "line=4 start=0.2 wav=call.wav\n"
            "line=1 start=6 length=1 tone=1000\n"
            "line=2 start=0 length=1 tone=300\n",  // unnamed: not recorded
            {}, calls);
}

// VC: the tone's first sample is 0 (exact silence), so a tone call starts at its 34th pair;
// the WAV has no silent code and starts at its 33rd. Each ends with 16382 silent pairs.
TEST(GeneratorRoundTrip, VcStreamGivesTheScriptsCalls) {
  ReaderRig rig(Family::kVC);
  WriteWholeFile(rig.dir / "call.wav", AlawWav());
  tools::GeneratorOptions options;
  options.durationFrames = 7 * 8000 + 17000;
  RoundTrip(rig,
            "line=1 start=0.5 length=2.5 tone=440\n"
            "line=6 start=1 length=2 tone=440\n"
            "line=8 start=0.2 wav=call.wav\n"
            "line=1 start=6 length=1 tone=440\n",
            options,
            {{11, 4000 + 33, 20000 - 33 + 16382},
             {11, 48000 + 33, 8000 - 33 + 16382},
             {32, 8000 + 33, 16000 - 33 + 16382},
             {42, 1600 + 32, 12000 - 32 + 16382}});
}

}  // namespace
}  // namespace sn::test
