#include "manager/number_lookup.h"

#include <gtest/gtest.h>

#include <functional>

namespace sn::manager {
namespace {

using std::chrono::seconds;

// A fake clock that can run something at each pause of the look-up.
class PausingClock : public FakeClock {
 public:
  using FakeClock::SleepFor;
  void SleepFor(Duration d) override {
    ++pauses;
    FakeClock::SleepFor(d);
    if (onPause) onPause(pauses);
  }
  int pauses = 0;
  std::function<void(int)> onPause;
};

CallEntry Entry(std::string trunk, std::string ext, std::string number, Clock::WallTime stamp,
                int isLeg = 0) {
  return CallEntry{std::move(number), std::move(ext), "cid" + trunk,
                   std::move(trunk),  isLeg,          stamp};
}

TEST(NumberLookup, AnEntryJustInsideTheWindowIsTakenOneJustOutsideIsNot) {
  PausingClock clock;
  CallLists lists;
  const auto now = clock.Now();
  lists.Append(Entry("T1", "101", "old", now - seconds(10)));
  lists.Append(Entry("T1", "102", "new", now - seconds(9)));
  lists.Append(Entry("T2", "103", "other", now));

  const FoundCall found = LookUpCall(lists, clock, {"T1", false, {}});
  EXPECT_TRUE(found.mainFound);
  EXPECT_EQ(found.number, "new");
  EXPECT_EQ(found.callerId, "cidT1");
  EXPECT_EQ(found.extensions, std::vector<std::string>{"102"});
  EXPECT_EQ(clock.pauses, 0);
  // The older entry of the line went with it; the other line's stays.
  CallLists::Guard guard(lists);
  ASSERT_EQ(guard.entries().size(), 1u);
  EXPECT_EQ(guard.entries()[0].trunk, "T2");
}

TEST(NumberLookup, TooOldEntriesStayUntilTheTwelfthTry) {
  PausingClock clock;
  CallLists lists;
  lists.Append(Entry("T1", "101", "old", clock.Now() - seconds(10)));
  size_t sizeAtEleventh = 0;
  clock.onPause = [&](int pause) {
    if (pause == 11) {
      CallLists::Guard guard(lists);
      sizeAtEleventh = guard.entries().size();
    }
  };
  const FoundCall found = LookUpCall(lists, clock, {"T1", false, {}});
  EXPECT_FALSE(found.mainFound);
  EXPECT_TRUE(found.number.empty());
  EXPECT_EQ(clock.pauses, 12);  // a pause after every try, the twelfth too
  EXPECT_EQ(sizeAtEleventh, 1u);
  CallLists::Guard guard(lists);
  EXPECT_TRUE(guard.entries().empty());
}

TEST(NumberLookup, AnEntryAppendedDuringTheLookUpIsTaken) {
  PausingClock clock;
  CallLists lists;
  clock.onPause = [&](int pause) {
    if (pause == 3) lists.Append(Entry("T1", "104", "late", clock.Now()));
  };
  const FoundCall found = LookUpCall(lists, clock, {"T1", false, {}});
  EXPECT_TRUE(found.mainFound);
  EXPECT_EQ(found.number, "late");
  EXPECT_EQ(clock.pauses, 3);
}

TEST(NumberLookup, TransferLegsAddExtensionsAndThenAnyAgeCounts) {
  PausingClock clock;
  CallLists lists;
  const auto now = clock.Now();
  lists.Append(Entry("T1", "101", "555", now - seconds(60)));    // main, old
  lists.Append(Entry("T1", "102", "555", now - seconds(1), 1));  // leg
  lists.Append(Entry("T1", "103", "555", now - seconds(0), 1));  // leg, newest
  const FoundCall found = LookUpCall(lists, clock, {"T1", false, {}});
  EXPECT_TRUE(found.mainFound);
  EXPECT_EQ(found.number, "555");
  EXPECT_EQ(found.extensions, (std::vector<std::string>{"103", "102", "101"}));
  ASSERT_EQ(found.extensionStamps.size(), 3u);
  EXPECT_EQ(found.extensionStamps[0], now);
}

TEST(NumberLookup, LegsWithoutMainLeaveTheNumberEmpty) {
  PausingClock clock;
  CallLists lists;
  lists.Append(Entry("T1", "102", "555", clock.Now(), 1));
  const FoundCall found = LookUpCall(lists, clock, {"T1", false, {}});
  EXPECT_FALSE(found.mainFound);
  EXPECT_TRUE(found.number.empty());
  EXPECT_EQ(found.extensions, std::vector<std::string>{"102"});
  EXPECT_EQ(clock.pauses, 12);
}

TEST(NumberLookup, OnAnExtensionRecorderLegsAreMainEntries) {
  PausingClock clock;
  CallLists lists;
  lists.Append(Entry("T1", "201", "777", clock.Now(), 1));
  const FoundCall found = LookUpCall(lists, clock, {"201", true, {}});
  EXPECT_TRUE(found.mainFound);
  EXPECT_EQ(found.number, "777");
}

TEST(NumberLookup, HiddenExtensionsAreLeftOutButTheEntryIsUsed) {
  PausingClock clock;
  CallLists lists;
  lists.Append(Entry("T1", "101", "555", clock.Now()));
  const FoundCall found = LookUpCall(lists, clock, {"T1", false, {"100", "101"}});
  EXPECT_TRUE(found.mainFound);
  EXPECT_EQ(found.number, "555");
  EXPECT_TRUE(found.extensions.empty());
  CallLists::Guard guard(lists);
  EXPECT_TRUE(guard.entries().empty());
}

TEST(NumberLookup, FailedLookUpText) {
  PausingClock clock;
  CallLists lists;
  const std::string stamp = FailedLookupText(lists, clock, {"Line1", false, {}}).substr(0, 19);
  EXPECT_EQ(FailedLookupText(lists, clock, {"Line1", false, {}}),
            stamp + " Нет новой записи с CO Line1. Есть записи с CO:\n");
  lists.Append(Entry("T1", "101", "1", clock.Now()));
  lists.Append(Entry("T2", "102", "2", clock.Now()));
  EXPECT_EQ(FailedLookupText(lists, clock, {"Line1", false, {}}),
            stamp + " Нет новой записи с CO Line1. Есть записи с CO:T1,T2.\n");
  EXPECT_EQ(FailedLookupText(lists, clock, {"Line1", true, {}}),
            stamp + " Нет новой записи с EXT Line1. Есть записи с EXT:101,102.\n");
}

}  // namespace
}  // namespace sn::manager
