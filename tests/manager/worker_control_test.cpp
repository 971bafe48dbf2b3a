#include "manager/worker_control.h"

#include <gtest/gtest.h>

#include "fake_workers.h"
#include "spine_fixtures.h"

namespace sn::manager {
namespace {

using Journal = std::vector<std::string>;

ManagerSettings With(int numberMode, const std::string& tariff, int keepDays, int sizeLimit,
                     const std::string& recFolder = "/store") {
  ManagerSettings s;
  s.numberMode = numberMode;
  s.tariffFolder = tariff;
  s.keepDays = keepDays;
  s.sizeLimit = sizeLimit;
  s.recFolder = recFolder;
  return s;
}

class WorkerControlTest : public ::testing::Test {
 protected:
  WorkerControlTest() : log(root.managerDir + "/SNManager.log", 20), control(factory, lists, log) {}

  void FillLists() {
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(lists.Append(CallEntry{"123", "101", "", "T1", 0, {}}));
  }
  size_t ListSize() {
    CallLists::Guard guard(lists);
    return guard.entries().size();
  }

  test::ManagerRoot root;
  TextLog log;
  test::FakeWorkerFactory factory;
  CallLists lists;
  WorkerControl control;
};

TEST_F(WorkerControlTest, SequencesOfSettings) {
  struct Step {
    ManagerSettings settings;
    Journal expected;
  } steps[] = {
      // Nothing wanted: nothing starts.
      {With(0, "", 0, 100), {}},
      {With(2, "/t", 0, 100), {}},
      // Call accounting; the same settings again start no second one.
      {With(1, "/t", 0, 100), {"start wintariff /t"}},
      {With(1, "/t", 0, 100), {}},
      // A changed folder restarts it, the old one ended before the new one starts.
      {With(1, "/t2", 0, 100), {"stop wintariff", "end wintariff", "start wintariff /t2"}},
      // CTI instead.
      {With(3, "/t2", 0, 100), {"stop wintariff", "end wintariff", "start cti"}},
      {With(3, "/other", 0, 100), {}},
      // Retention by days, by share, both; a change restarts it with the new values.
      {With(3, "", 30, 100), {"start retention 30 100 /store"}},
      {With(3, "", 10, 100), {"stop retention", "end retention", "start retention 10 100 /store"}},
      {With(3, "", 10, 100, "/store2"),
       {"stop retention", "end retention", "start retention 10 100 /store2"}},
      {With(3, "", 0, 80, "/store2"),
       {"stop retention", "end retention", "start retention 0 80 /store2"}},
      // Back to no numbers and no retention.
      {With(0, "", 0, 100), {"stop cti", "end cti", "stop retention", "end retention"}},
  };
  for (size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    control.Adjust(steps[i].settings);
    EXPECT_EQ(factory.Take(), steps[i].expected);
  }
}

TEST_F(WorkerControlTest, AFollowerStartsOnEmptyCallLists) {
  FillLists();
  control.Adjust(With(2, "", 0, 100));
  EXPECT_EQ(ListSize(), 3u);  // no follower: the lists stay
  control.Adjust(With(1, "/t", 0, 100));
  EXPECT_EQ(ListSize(), 0u);
  FillLists();
  control.Adjust(With(1, "/t", 0, 100));
  EXPECT_EQ(ListSize(), 3u);  // still the same follower
  control.Adjust(With(3, "/t", 0, 100));
  EXPECT_EQ(ListSize(), 0u);
}

TEST_F(WorkerControlTest, StopAllEndsEveryWorker) {
  control.Adjust(With(1, "/t", 5, 100));
  factory.Take();
  control.StopAll();
  EXPECT_EQ(factory.Take(),
            (Journal{"stop wintariff", "end wintariff", "stop retention", "end retention"}));
  EXPECT_FALSE(control.callAccountingRunning());
  EXPECT_FALSE(control.retentionRunning());
}

}  // namespace
}  // namespace sn::manager
