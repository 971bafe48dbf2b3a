#include "server/requests/idle_learning.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/protocol/message_codec.h"
#include "server_rig.h"
#include "support/temp_dir.h"
#include "table_fixture.h"

namespace sn::server {
namespace {

constexpr const char* kVa = "ZOVRAK_VA100001";
constexpr const char* kOther = "ZOVRAK_VA100002";

// A clock whose n-th sleep runs `atSleep` once it has slept.
class HookClock : public FakeClock {
 public:
  void SleepFor(Duration d) override {
    FakeClock::SleepFor(d);
    if (++sleeps == hookAt && atSleep) atSleep();
  }
  using FakeClock::SleepFor;
  int sleeps = 0;
  int hookAt = 0;
  std::function<void()> atSleep;
};

class IdleLearningTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tables_.PutRecorder(Family::kVA, 0, kVa, true);
    tables_.PutRecorder(Family::kVA, 1, kOther, true);
    tables_.PutRecorder(Family::kVA, 3, kVa, false);
    tables_.Set(Family::kVA, 1, slot::kVaLearnRequest, "-");
  }
  std::string PairFile(const std::string& serial) const { return manager_ + "/" + serial; }

  test::TempDir dir_;
  const std::string manager_ = Folder(dir_ / "SNManager");
  test::TableFixture tables_{manager_};

 private:
  static std::string Folder(const std::string& path) {
    std::filesystem::create_directories(path);
    return path;
  }
};

TEST_F(IdleLearningTest, MarksEverySlotOfTheSerialAndAnswersThePairOfTheFifthLook) {
  test::WriteWholeFile(PairFile(kVa), "\x01\x02");  // from an earlier run
  HookClock clock;
  clock.hookAt = 4;
  clock.atSleep = [&] {
    EXPECT_FALSE(test::FileExists(PairFile(kVa)));
    test::WriteWholeFile(PairFile(kVa), std::string("\x0a\xd5", 2));
  };
  const auto start = clock.Monotonic();
  EXPECT_EQ(LearnIdlePattern(manager_, kVa, clock), (LearnIdlePatternReply{10, 213}));
  EXPECT_EQ(clock.Monotonic() - start, std::chrono::milliseconds(8000));
  const std::string va = tables_.Bytes(Family::kVA);
  const auto learnByte = [&](int k) { return va[k * 2001 + slot::kVaLearnRequest]; };
  EXPECT_EQ(learnByte(0), '+');
  EXPECT_EQ(learnByte(3), '+');
  EXPECT_EQ(learnByte(1), '-');
}

TEST_F(IdleLearningTest, WithoutAPairTheAnswerIs256After10Looks) {
  HookClock clock;
  const auto start = clock.Monotonic();
  EXPECT_EQ(LearnIdlePattern(manager_, kVa, clock), LearnIdlePatternReply{});
  EXPECT_EQ(clock.sleeps, 9);
  EXPECT_EQ(clock.Monotonic() - start, std::chrono::milliseconds(18000));
}

TEST_F(IdleLearningTest, ASerialThatIsNoVaSerialOfATableSlotTouchesNothing) {
  test::WriteWholeFile(manager_ + "/data", "settings");
  test::WriteWholeFile(dir_ / "data", "beside");
  test::WriteWholeFile(PairFile("ZOVRAK_VA999999"), "\x03\x04");
  const std::string before = tables_.Bytes(Family::kVA);
  for (const char* serial :
       {"../data", "data", "ZOVRAK_VA999999", "ZOVRAK_VB100001", "", "ZOVRAK_VA10000"}) {
    HookClock clock;
    EXPECT_EQ(LearnIdlePattern(manager_, serial, clock), LearnIdlePatternReply{}) << serial;
    EXPECT_EQ(clock.sleeps, 0) << serial;
  }
  EXPECT_EQ(tables_.Bytes(Family::kVA), before);
  EXPECT_EQ(test::ReadWholeFile(manager_ + "/data"), "settings");
  EXPECT_EQ(test::ReadWholeFile(dir_ / "data"), "beside");
  EXPECT_TRUE(test::FileExists(PairFile("ZOVRAK_VA999999")));
}

TEST(IdleLearningRequestTest, NeedsTheSettingsRightAndRunsOncePerConsole) {
  test::ServerRig rig;
  test::TableFixture tables(rig.managerDir());
  tables.PutRecorder(Family::kVA, 2, kVa, true);
  ASSERT_EQ(rig.Start(), ServerApp::StartResult::kStarted);
  rig.state().consoles.list.Register("127.0.0.3", "ivan");
  rig.state().consoles.list.Register("127.0.0.4", "olga");
  // The first look finds nothing; while it sleeps the same console asks again.
  HookClock clock;
  std::string second;
  clock.hookAt = 1;
  clock.atSleep = [&] {
    second = rig.Request("127.0.0.3", EncodeMessage(LearnIdlePatternRequest{kVa}));
    test::WriteWholeFile(rig.managerDir() + "/" + kVa, "\x07\x08");
  };
  rig.state().clock = &clock;
  EXPECT_EQ(rig.Request("127.0.0.3", EncodeMessage(LearnIdlePatternRequest{kVa})),
            Encode(LearnIdlePatternReply{7, 8}));
  EXPECT_EQ(second, Encode(LearnIdlePatternReply{}));
  EXPECT_EQ(rig.Request("127.0.0.4", EncodeMessage(LearnIdlePatternRequest{kVa})), "");
  rig.state().clock = &SystemClock();
}

}  // namespace
}  // namespace sn::server
