/*
 * Checks ParseCallScript on a script it must accept and on a table of lines it must refuse. The
 * first test follows times, tones, digits and file names into the parsed calls. The second
 * compares the error text word for word, so a changed message has to be changed here too.
 */
#include "tools/call_script.h"

#include <gtest/gtest.h>

namespace sn::tools {
namespace {

TEST(CallScript, ReadsToneDtmfAndWavCalls) {
  // Besides the four calls this holds a comment, an empty line, leading blanks, a CRLF ending and
  // a last line without a newline.
  const std::string text =
      "# a comment\n"
      "line=3 start=2 length=5 tone=440\n"
      "\n"
      "  line=4 start=0.5 length=3 dtmf=12#\r\n"
      "line=30 start=10 wav=\"my call.wav\"\n"
      "line=1 start=1 length=1 wav=/abs/x.wav";
  std::string error;
  const auto script = ParseCallScript(text, "/scripts", &error);
  ASSERT_TRUE(script) << error;
  ASSERT_EQ(script->calls.size(), 4u);
  const ScriptCall& tone = script->calls[0];
  EXPECT_EQ(tone.line, 3);
  // Times become frames at 8000 a second: start 2 gives 16000, length 5 gives 40000 and start 0.5
  // gives 4000.
  EXPECT_EQ(tone.startFrame, 16000u);
  EXPECT_EQ(tone.frames, 40000u);
  EXPECT_EQ(tone.kind, ScriptCall::Kind::kTone);
  EXPECT_EQ(tone.toneHz, 440);
  EXPECT_EQ(script->calls[1].startFrame, 4000u);
  EXPECT_EQ(script->calls[1].digits, "12#");
  // A relative name is joined to the folder passed in, an absolute one stays as it is. Without
  // length= a WAV call has 0 frames.
  EXPECT_EQ(script->calls[2].wavPath, "/scripts/my call.wav");
  EXPECT_EQ(script->calls[2].frames, 0u);
  EXPECT_EQ(script->calls[3].wavPath, "/abs/x.wav");
}

TEST(CallScript, RejectsBadLinesWithTheirNumber) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"line=1 start=0 length=1", "line 1: exactly one of tone=, dtmf=, wav= is needed"},
      {"line=1 start=0 length=1 tone=1 dtmf=1",
       "line 1: exactly one of tone=, dtmf=, wav= is needed"},
      {"\nline=1 length=1 tone=440", "line 2: start= is missing"},
      {"start=1 length=1 tone=440", "line 1: line= is missing"},
      {"line=1 start=1 tone=440", "line 1: length= is missing"},
      {"line=x start=1 length=1 tone=440", "line 1: bad line number \"x\""},
      {"line=1 start=-1 length=1 tone=440", "line 1: bad start \"-1\""},
      {"line=1 start=1 length=0 tone=440", "line 1: bad length \"0\""},
      {"line=1 start=1 length=1 tone=5000", "line 1: bad tone \"5000\" (Hz, below 4000)"},
      {"line=1 start=1 length=1 dtmf=12x", "line 1: bad DTMF digits \"12x\""},
      {"line=1 start=1 length=1 colour=red", "line 1: unknown key \"colour\""},
      {"line=1 start=1 length=1 wav=\"open", "line 1: unterminated quote"},
      {"line=1 start 1", "line 1: expected key=value at \"start\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    EXPECT_FALSE(ParseCallScript(c.text, "", &error));
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
}  // namespace sn::tools
