// End to end on the replay backend: SNService in a temporary root with recorders served from
// stream files that the generator wrote, at the recorders' real rate.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <map>

#include "common/settings/device_table.h"
#include "replay_recorders.h"
#include "support/service_root.h"
#include "support/wait_until.h"

namespace sn::test {
namespace {

constexpr int kStopBoundMs = 40000;
constexpr auto kCallsBound = std::chrono::seconds(30);

class ServiceReplayTest : public ::testing::Test {
 protected:
  ServiceReplayTest() {
    std::filesystem::create_directories(replay);
    root.Install(SN_SERVICE_PROGRAM, "SNService/SNService");
  }
  ~ServiceReplayTest() override {
    if (service > 0 && WaitChild(service, 0) == -2) {
      kill(service, SIGKILL);
      WaitChild(service, kStopBoundMs);
    }
  }
  std::vector<std::string> SpoolNames(char state) const {
    std::vector<std::string> names;
    for (const std::string& name : ListFolder(root.spool()))
      if (name[0] == state) names.push_back(name);
    return names;
  }
  std::optional<std::string> Connected(const ReplayRecorder& recorder) const {
    const DeviceTable table(root.managerDir(), recorder.family);
    const auto slot = table.FindSlotOf(recorder.serial);
    if (!slot) return std::nullopt;
    return table.Read(*slot, slot::kConnected, 1);
  }
  bool AllConnectedAre(const std::string& mark) const {
    for (const ReplayRecorder& recorder : ThreeRecorders())
      if (Connected(recorder) != mark) return false;
    return true;
  }

  ServiceRoot root;
  std::string replay = root.notes() + "/../replay";
  pid_t service = -1;
};

// One recorder of each family side by side. VA and VB record their named lines only, VC
// every line: each recorded call becomes one finished recording named by its line, with the
// header of its family describing the audio, and about as long as the call. A recorder is
// present while its stream file is there and absent once it is removed.
TEST_F(ServiceReplayTest, RecordersOfEveryFamilyRecordTheirCallsAndTheirPresenceFollowsTheFile) {
  ASSERT_EQ(PrepareRecorders(root.root(), replay, root.notes()), "");

  service = SpawnChild(root.root() + "SNService/SNService", {}, {"SONARO_REPLAY_DIR=" + replay});
  ASSERT_GT(service, 0);
  ASSERT_TRUE(WaitUntil([&] { return AllConnectedAre("+"); })) << root.Log();
  ASSERT_TRUE(
      WaitUntil([&] { return SpoolNames('0').size() >= static_cast<size_t>(RecordedCallsOfAll()); },
                kCallsBound))
      << root.Log();
  EXPECT_TRUE(AllConnectedAre("+"));

  // Unplugging hands over whatever a recorder still had open, so the count is final after.
  for (const ReplayRecorder& recorder : ThreeRecorders())
    std::filesystem::remove(replay + "/" + recorder.serial);
  EXPECT_TRUE(WaitUntil([&] { return AllConnectedAre("-"); })) << root.Log();
  EXPECT_TRUE(WaitUntil([&] { return SpoolNames('3').empty(); })) << root.Log();

  std::map<std::string, int> perRecorder;
  std::map<std::string, int> perLine;
  for (const std::string& name : SpoolNames('0')) {
    SCOPED_TRACE(name);
    const ReplayRecorder* recorder = RecorderOfName(name);
    ASSERT_NE(recorder, nullptr);
    const ReplayCall* call = CallOfName(*recorder, name);
    ASSERT_NE(call, nullptr);
    EXPECT_TRUE(call->recorded);
    ++perRecorder[recorder->serial];
    ++perLine[recorder->serial + "/" + call->channel];
    EXPECT_EQ(name.size(), 39 + call->channel.size() + 4);
    EXPECT_EQ(name.substr(36, 3), " - ");

    const std::string bytes = ReadWholeFile(root.spool() + "/" + name);
    const size_t headerSize = HeaderOf(recorder->family).size;
    ASSERT_GT(bytes.size(), headerSize);
    EXPECT_EQ(HeaderFaults(recorder->family, bytes, bytes.size() - headerSize), "");
    const double seconds =
        static_cast<double>(bytes.size() - headerSize) / ByteRateOf(recorder->family);
    EXPECT_GE(seconds, kCallSeconds + recorder->minTailSeconds);
    EXPECT_LE(seconds, kCallSeconds + recorder->maxTailSeconds);
  }
  for (const ReplayRecorder& recorder : ThreeRecorders()) {
    EXPECT_EQ(perRecorder[recorder.serial], recorder.recordedCalls()) << recorder.serial;
    for (const ReplayCall& call : recorder.calls)
      EXPECT_EQ(perLine[recorder.serial + "/" + call.channel], call.recorded ? 1 : 0);
  }

  ASSERT_EQ(kill(service, SIGTERM), 0);
  EXPECT_EQ(WaitChild(service, kStopBoundMs), 0);
  EXPECT_EQ(SpoolNames('0').size(), static_cast<size_t>(RecordedCallsOfAll()));  // for the manager
}

}  // namespace
}  // namespace sn::test
