#include <gtest/gtest.h>

#include "reader_rig.h"
#include "stream_bytes.h"

namespace sn::test {
namespace {

// A call on line 1 that every family's reader takes as one: VA voice past its VOX, VB active
// frames, VC speech on both streams; then quiet until it ends.
std::string CallOnLine1(Family family) {
  std::string s;
  switch (family) {
    case Family::kVA:
      for (int f = 0; f < 4000 + 8200; ++f) {
        std::string frame(64, '\0');
        frame[0] = frame[1] = '\xFF';
        for (int n = 1; n <= 30; ++n) {
          const bool voice = n == 1 && f < 4000;
          frame[2 + 2 * n] = voice ? static_cast<char>(1 + f % 100) : '\x55';
          frame[3 + 2 * n] = voice ? '\x10' : '\xD5';
        }
        s += frame;
      }
      return s;
    case Family::kVB:
      for (uint8_t state : {1, 1, 1, 0, 0}) s += VbFrame(state, [](int, int) { return 0x33; });
      return s;
    case Family::kVC:
      for (int t = 0; t < 100 + 16400; ++t)
        s += VcPeriod([t](int line) -> std::pair<uint8_t, uint8_t> {
          if (line == 1 && t < 100) return {0x11, 0x22};
          return {0xD5, 0xD5};
        });
      s.resize(s.size() - s.size() % 640);
      return s;
  }
  return s;
}

// A line has a name when the bytes before the first zero byte, trimmed of codes up to 32, are
// not empty. The VA and VB readers record only named lines; the VC reader records every line.
TEST(LineName, DecidesRecordingInAllThreeReaders) {
  struct Case {
    std::string field;
    bool named;
  };
  const Case cases[] = {
      {"Reception", true},
      {" x ", true},
      {"\xCA\xE0\xF1\xF1\xE0", true},  // 1251 text
      {"", false},                     // 16 blanks
      {std::string(16, '\0'), false},  // zero bytes: no name
      {std::string("\0Hidden", 7), false},
      {std::string("  \0x", 4), false},
      {"\x01\x1F\t \r\n", false},
  };
  for (const Family family : {Family::kVA, Family::kVB, Family::kVC}) {
    const std::string stream = CallOnLine1(family);
    const size_t block = family == Family::kVA ? 64 : family == Family::kVB ? 1028 : 640;
    for (const Case& c : cases) {
      SCOPED_TRACE(InfoOf(family).tableName + (": " + c.field));
      ReaderRig rig(family);
      rig.NameLine(1, c.field);
      rig.RunReads(ReaderRig::Answers(Cut(stream, {block})));
      const bool recorded = c.named || family == Family::kVC;
      const auto recordings = rig.Recordings();
      ASSERT_EQ(recordings.size(), recorded ? 1u : 0u);
      if (recorded) {
        EXPECT_EQ(recordings[0].name.substr(39, 1), "1");
      }
    }
  }
}

}  // namespace
}  // namespace sn::test
