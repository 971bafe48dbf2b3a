#include <gtest/gtest.h>

#include <algorithm>

#include "tools/stream_generator.h"
#include "va_reader_harness.h"

namespace sn::test {
namespace {

// The generator's stream through the reader: every call of the script becomes one recording
// holding the call's audio from the frame the VOX starts it, followed by the idle frames
// until it stops.
TEST_F(VaReaderTest, GeneratorStreamGivesTheScriptsCalls) {
  std::string alaw;
  for (int i = 0; i < 16000; ++i) {
    alaw += static_cast<char>(1 + i % 200);
    alaw += static_cast<char>(1 + (i * 7) % 200);
  }
  auto le = [](uint32_t v) {
    return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
  };
  WriteWholeFile(dir / "call.wav", "RIFF" + le(36 + alaw.size()) + "WAVEfmt " + le(16) +
                                       std::string("\x06\x00\x02\x00", 4) + le(8000) + le(16000) +
                                       std::string("\x02\x00\x08\x00", 4) + "data" +
                                       le(alaw.size()) + alaw);
  const std::string text =
      "line=1 start=0.5 length=3 tone=440\n"
      "line=2 start=1 length=2.5 dtmf=159#\n"
      "line=30 start=0.2 wav=call.wav\n"
      "line=1 start=6 length=1 tone=1000\n";
  std::string error;
  const auto script = tools::ParseCallScript(text, dir.path(), &error);
  ASSERT_TRUE(script) << error;
  auto generator = tools::MakeStreamGenerator(Family::kVA, *script, {}, &error);
  ASSERT_TRUE(generator) << error;
  NameLine(1, "One");
  NameLine(2, "Two");
  NameLine(30, "Thirty");

  auto port = std::make_unique<FakeRecorderPort>(
      [&](uint8_t* buffer, size_t length) {
        const size_t n = generator->Read(buffer, length);
        return n ? ReadResult{kReadOk, n} : ReadResult{kReadIoError, 0};
      },
      clock);
  reader = std::make_unique<service::VaReader>(
      service::ReaderConfig{dir.path(), kSerial, std::move(port), &clock, &host});
  reader->Run({});

  struct Expected {
    int line;
    uint64_t start, frames;
  };
  const Expected calls[] = {
      {1, 4000, 24000}, {1, 48000, 8000}, {2, 8000, 20000}, {30, 1600, 16000}};
  std::vector<Recording> recordings = Recordings();
  ASSERT_EQ(recordings.size(), 4u);
  // Names sort by start time within the day; group them by line.
  std::stable_sort(recordings.begin(), recordings.end(),
                   [](const Recording& a, const Recording& b) {
                     return std::stoi(a.name.substr(39)) < std::stoi(b.name.substr(39));
                   });
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(recordings[i].name);
    const Expected& c = calls[i];
    EXPECT_EQ(std::stoi(recordings[i].name.substr(39)), c.line);
    const std::vector<uint8_t> want =
        generator->LineBytes(c.line, c.start + 3177, c.frames - 3177 + 8191);
    EXPECT_EQ(recordings[i].audio.size(), want.size());
    EXPECT_TRUE(std::equal(want.begin(), want.end(), recordings[i].audio.begin(),
                           recordings[i].audio.end(),
                           [](uint8_t a, char b) { return a == static_cast<uint8_t>(b); }));
  }
}

}  // namespace
}  // namespace sn::test
