// End to end on the replay backend: SNService in a temporary root with recorders served from
// stream files that the generator wrote, at the recorders' real rate.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>

#include "common/device_table.h"
#include "platform/processes.h"
#include "support/service_root.h"
#include "support/wait_until.h"

namespace sn::test {
namespace {

constexpr int kStopBoundMs = 40000;
const std::string kVa = "ZOVRAK_VA100001";

uint32_t Le32At(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(bytes[at + i]);
  return v;
}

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
  int Tool(const std::string& name, const std::vector<std::string>& args) {
    std::string error;
    const int status = RunAndWait(BinaryDir() + "/" + name, args, &error);
    EXPECT_EQ(status, 0) << name << ": " << error;
    return status;
  }
  std::vector<std::string> Finished() const {
    std::vector<std::string> names;
    for (const std::string& name : ListFolder(root.spool()))
      if (name[0] == '0') names.push_back(name);
    return names;
  }
  std::optional<std::string> Connected(Family family, int slot) const {
    return DeviceTable(root.managerDir(), family).Read(slot, slot::kConnected, 1);
  }

  ServiceRoot root;
  std::string replay = root.notes() + "/../replay";
  pid_t service = -1;
};

// Two named lines with a call each, one unnamed line with a call: the two calls become
// finished recordings whose headers describe their audio, the unnamed line records nothing.
// The recorder is present while its stream file is there and absent once it is removed.
TEST_F(ServiceReplayTest, VaRecorderCallsBecomeFinishedRecordingsAndItsPresenceFollowsTheFile) {
  const std::string script = root.notes() + "/calls.txt";
  WriteWholeFile(script,
                 "line=1 start=0.5 length=1.5 tone=440\n"
                 "line=2 start=0.5 length=1.5 dtmf=159\n"
                 "line=3 start=0.5 length=1.5 tone=800\n");
  ASSERT_EQ(Tool("sn-recorder-stream", {"--duration", "4", script, replay + "/" + kVa}), 0);
  ASSERT_EQ(Tool("sn-device-table",
                 {root.root(), kVa, "--idle", "55,D5", "--name", "1=Первая", "--name", "2=Second"}),
            0);

  service = SpawnChild(root.root() + "SNService/SNService", {}, {"SONARO_REPLAY_DIR=" + replay});
  ASSERT_GT(service, 0);
  ASSERT_TRUE(WaitUntil([&] { return Finished().size() >= 2; }, std::chrono::seconds(30)))
      << root.Log();
  EXPECT_EQ(Connected(Family::kVA, 0), "+");

  const std::vector<std::string> finished = Finished();
  ASSERT_EQ(finished.size(), 2u);
  for (size_t i = 0; i < finished.size(); ++i) {
    const std::string& name = finished[i];
    EXPECT_EQ(name.substr(20), " " + kVa + " - " + std::to_string(i + 1) + ".wav") << name;
    const std::string bytes = ReadWholeFile(root.spool() + "/" + name);
    ASSERT_GT(bytes.size(), 46u);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    const uint32_t data = Le32At(bytes, 42);
    EXPECT_EQ(data, bytes.size() - 46) << name;
    EXPECT_EQ(Le32At(bytes, 4), data + 38) << name;
    // About the call's 1.5 s, and never more than the whole stream.
    EXPECT_GT(data, 16000u) << name;
    EXPECT_LT(data, 4u * 16000u) << name;
  }

  std::filesystem::remove(replay + "/" + kVa);
  EXPECT_TRUE(WaitUntil([&] { return Connected(Family::kVA, 0) == "-"; }));

  ASSERT_EQ(kill(service, SIGTERM), 0);
  EXPECT_EQ(WaitChild(service, kStopBoundMs), 0);
  EXPECT_EQ(Finished().size(), 2u);  // kept for the manager
}

}  // namespace
}  // namespace sn::test
