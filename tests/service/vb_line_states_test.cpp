#include "service/vb_line_states.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sn::service {
namespace {

// Line 1 of a series of state bytes: what happens at each frame, 'S' start, 'E' end, '.'
// nothing, with the reader's recording flag following the events.
std::string EventsOfLine1(const std::vector<uint8_t>& states, bool enabled = true) {
  VbLineStates lines;
  std::array<bool, 4> recording{};
  const std::array<bool, 4> on{enabled, true, true, true};
  std::string events;
  for (uint8_t state : states) {
    const auto change = lines.Apply(state, recording, on);
    events += change.start[0] ? 'S' : change.stop[0] ? 'E' : '.';
    if (change.start[0]) recording[0] = true;
    if (change.stop[0]) recording[0] = false;
  }
  return events;
}

TEST(VbLineStates, TwoFrameRule) {
  struct Case {
    const char* name;
    std::vector<uint8_t> states;
    std::string events;
  };
  const std::vector<Case> cases = {
      {"active in one frame only", {0, 1, 0, 0}, "...."},
      {"two frames start at the second", {0, 1, 1, 1}, "..S."},
      {"ends at the second inactive frame", {1, 1, 1, 0, 0, 0}, ".S..E."},
      {"one frame out does not end it", {1, 1, 0, 1, 0, 1, 1, 0, 0}, ".S......E"},
      {"back after the end starts anew", {1, 1, 0, 0, 1, 1}, ".S.E.S"},
      {"bits 4-7 are ignored", {0xF0, 0xF1, 0xF1, 0xFE, 0xFE}, "..S.E"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(EventsOfLine1(c.states), c.events);
  }
  EXPECT_EQ(EventsOfLine1({1, 1, 1, 0, 0}, false), ".....") << "a line without a name";
}

TEST(VbLineStates, ActiveListIsAscendingAndAnEnabledActiveLineStartsAtOnce) {
  VbLineStates lines;
  std::array<bool, 4> recording{};
  const auto change = lines.Apply(0x0B, recording, {true, true, true, true});
  EXPECT_EQ(change.activeCount, 3);
  EXPECT_EQ(change.active[0], 1);
  EXPECT_EQ(change.active[1], 2);
  EXPECT_EQ(change.active[2], 4);
  // Line 4 has been active for two frames while it had no name; once named it starts with
  // the next active frame.
  lines.Apply(0x08, recording, {false, false, false, false});
  const auto named = lines.Apply(0x08, recording, {false, false, false, true});
  EXPECT_TRUE(named.start[3]);
  EXPECT_EQ(lines.activity(4), 2);
}

}  // namespace
}  // namespace sn::service
