#include "service/service_app.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>

#include "common/recording/spool_name.h"
#include "common/settings/device_table.h"
#include "platform/scripted_recorder_driver.h"
#include "spool_test_support.h"
#include "support/service_root.h"
#include "support/wait_until.h"

namespace sn::service {
namespace {

using sn::test::ProcessAlive;
using sn::test::ReadWholeFile;
using sn::test::WaitUntil;
using sn::test::WriteWholeFile;
using test::AsText;
using test::Audio;
using test::ExpectedHeader;

const std::string kVa = "ZOVRAK_VA100001";
const std::string kStart = "07.03.2026 09 05 02";

std::string SpoolName(char state, const std::string& serial, const std::string& channel,
                      const std::string& start = kStart) {
  return std::string(1, state) + start + " " + serial + " - " + channel + ".wav";
}

bool HasEntry(const std::string& folder, const std::string& name) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(folder + "/" + name, ec));
}

// A service on a temporary install root whose companions are the stand-ins of
// tests/service/helper, over scripted recorders.
class ServiceAppTest : public ::testing::Test {
 protected:
  ServiceAppTest() {
    ::setenv("SN_HELPER_NOTES", root.notes().c_str(), 1);
    ::unsetenv("SN_HELPER_TAKE");
    ::unsetenv("SN_HELPER_IGNORE_TERM");
    root.Install(SN_SERVICE_HELPER, "SNManager/SNManager");
    root.Install(SN_SERVICE_HELPER, "SNHttpServer/SNHttp");
  }
  ~ServiceAppTest() override {
    for (pid_t pid : strays) processes.Terminate(pid, std::chrono::milliseconds(100));
  }

  ServiceOptions Options() {
    ServiceOptions options;
    options.installRoot = root.root();
    options.driver = &driver;
    options.usb = &usb;
    options.processes = &processes;
    options.clock = &SystemClock();
    options.readerBodies = bodies;
    return options;
  }
  bool CompanionsNoted() {
    return root.Noted("SNManager").size() == 1 && root.Noted("SNHttp").size() == 1;
  }
  pid_t StartCti(const std::string& at) {
    const pid_t pid = processes.StartDetached(at, {});
    strays.push_back(pid);
    return pid;
  }

  sn::test::ServiceRoot root;
  ScriptedRecorderDriver driver;
  ReplayUsbPortControl usb;
  LinuxProcesses processes;
  ReaderBodies bodies;
  std::vector<pid_t> strays;
};

TEST_F(ServiceAppTest, StartUpCleansUpAfterTheLastRunResetsTablesAndStartsTheCompanions) {
  WriteWholeFile(root.managerDir() + "/restart", "");
  WriteWholeFile(root.managerDir() + "/ondata", "console list");
  // A recorder present in the last run: its slot says so until the start-up resets it.
  const DeviceTable va(root.managerDir(), Family::kVA);
  ASSERT_TRUE(va.Write(0, slot::kSerial, "ZOVRAK_VA100009"));
  ASSERT_TRUE(va.Write(0, slot::kConnected, "+"));
  ASSERT_TRUE(va.Write(0, slot::kVaSignal, "+"));

  const std::string spool = root.spool();
  const std::vector<uint8_t> vaAudio = Audio(1001, 1);  // the last pair torn
  const std::vector<uint8_t> vbAudio = Audio(777, 2);
  const std::string growingVa = SpoolName('3', kVa, "1");
  const std::string growingVb = SpoolName('3', "ZOVRAK_VB100001", "2");
  const std::string finished = SpoolName('0', "ZOVRAK_VA100002", "3");
  const std::string growingOverFinished = SpoolName('3', "ZOVRAK_VA100002", "3");
  WriteWholeFile(spool + "/" + growingVa, ExpectedHeader(Family::kVA, 128000) + AsText(vaAudio));
  WriteWholeFile(spool + "/" + growingVb, ExpectedHeader(Family::kVB, 0, 0) + AsText(vbAudio));
  WriteWholeFile(spool + "/" + finished, "finished recording");
  WriteWholeFile(spool + "/" + growingOverFinished, ExpectedHeader(Family::kVA, 128000) + "ab");
  WriteWholeFile(spool + "/play7", "notice");
  // A split call the manager has not stored yet: its part and its filing journal wait for it.
  const std::string part = SpoolName('1', kVa, "4");
  const std::string journal = JournalName(SpoolName('0', kVa, "4"));
  WriteWholeFile(spool + "/" + part, "part");
  WriteWholeFile(spool + "/" + journal, "journal");
  WriteWholeFile(spool + "/stray.txt", "stray");
  WriteWholeFile(spool + "/play", "short name");
  WriteWholeFile(root.outside() + "target.wav", "not the spool's");
  std::filesystem::create_symlink(root.outside() + "target.wav", spool + "/link-to-elsewhere");
  std::filesystem::create_directory(spool + "/folder");
  WriteWholeFile(spool + "/folder/" + growingVa, "inside a folder");

  ServiceOptions options = Options();
  options.bounds.managerGrace = std::chrono::milliseconds(100);  // this manager takes nothing
  ServiceApp app(std::move(options));
  ASSERT_EQ(app.StartUp(), ServiceApp::StartResult::kStarted);
  EXPECT_FALSE(sn::test::FileExists(root.managerDir() + "/restart"));
  EXPECT_FALSE(sn::test::FileExists(root.managerDir() + "/ondata"));
  EXPECT_EQ(va.Read(0, slot::kConnected, 1), "-");
  EXPECT_EQ(va.Read(0, slot::kVaSignal, 1), "-");

  // Growing recordings got the header of what they hold and were handed over; the one whose
  // finished name was taken got the next second's name.
  const std::string vaFile = ReadWholeFile(spool + "/" + SpoolName('0', kVa, "1"));
  EXPECT_EQ(vaFile, ExpectedHeader(Family::kVA, 1000) + AsText(vaAudio, 0, 1000));
  const std::string vbFile = ReadWholeFile(spool + "/" + SpoolName('0', "ZOVRAK_VB100001", "2"));
  EXPECT_EQ(vbFile, ExpectedHeader(Family::kVB, 777) + AsText(vbAudio));
  EXPECT_EQ(ReadWholeFile(spool + "/" + finished), "finished recording");
  EXPECT_EQ(
      ReadWholeFile(spool + "/" + SpoolName('0', "ZOVRAK_VA100002", "3", "07.03.2026 09 05 03")),
      ExpectedHeader(Family::kVA, 2) + "ab");
  for (const std::string& gone :
       {growingVa, growingVb, growingOverFinished, std::string("play7"), std::string("stray.txt")})
    EXPECT_FALSE(HasEntry(spool, gone)) << gone;
  EXPECT_EQ(ReadWholeFile(spool + "/" + part), "part");
  EXPECT_EQ(ReadWholeFile(spool + "/" + journal), "journal");
  // Short names, links and folders are left alone; a link is never followed.
  EXPECT_EQ(ReadWholeFile(spool + "/play"), "short name");
  EXPECT_TRUE(HasEntry(spool, "link-to-elsewhere"));
  EXPECT_EQ(ReadWholeFile(root.outside() + "target.wav"), "not the spool's");
  EXPECT_EQ(ReadWholeFile(spool + "/folder/" + growingVa), "inside a folder");

  ASSERT_TRUE(WaitUntil([&] { return CompanionsNoted(); }));
  const std::string managerSaw = root.Noted("SNManager").begin()->second;
  EXPECT_NE(managerSaw.find("restart=0\nondata=0\n"), std::string::npos) << managerSaw;
  EXPECT_NE(managerSaw.find(SpoolName('0', kVa, "1")), std::string::npos) << managerSaw;
  EXPECT_NE(managerSaw.find(finished), std::string::npos) << managerSaw;
  EXPECT_EQ(app.companions().managerPid(), root.Noted("SNManager").begin()->first);

  const pid_t manager = app.companions().managerPid();
  const pid_t dataServer = app.companions().dataServerPid();
  EXPECT_TRUE(app.ShutDown());
  EXPECT_FALSE(ProcessAlive(manager));
  EXPECT_FALSE(ProcessAlive(dataServer));
}

TEST_F(ServiceAppTest, MissingCompanionsAreLoggedAndTheServiceRunsOn) {
  std::filesystem::remove(root.root() + "SNHttpServer/SNHttp");
  driver.SetSerials({});
  ServiceApp app(Options());
  ASSERT_EQ(app.StartUp(), ServiceApp::StartResult::kStarted);
  ASSERT_TRUE(WaitUntil([&] { return root.Noted("SNManager").size() == 1; }));
  EXPECT_EQ(app.companions().dataServerPid(), -1);
  EXPECT_NE(root.Log().find("Программа не найдена: " + root.root() + "SNHttpServer/SNHttp"),
            std::string::npos);
  // With no recorder attached the scan still runs every second.
  const int scans = driver.Scans();
  ASSERT_TRUE(WaitUntil([&] { return driver.Scans() > scans; }));
  EXPECT_TRUE(app.ShutDown());
}

TEST_F(ServiceAppTest, ASecondServiceOnTheSameRootIsRefusedBeforeItTouchesAnything) {
  auto first = std::make_unique<ServiceApp>(Options());
  ASSERT_EQ(first->StartUp(), ServiceApp::StartResult::kStarted);
  ASSERT_TRUE(WaitUntil([&] { return CompanionsNoted(); }));
  WriteWholeFile(root.managerDir() + "/restart", "");
  WriteWholeFile(root.spool() + "/play3", "notice");
  {
    ServiceApp second(Options());
    EXPECT_EQ(second.StartUp(), ServiceApp::StartResult::kAlreadyRunning);
  }
  EXPECT_TRUE(sn::test::FileExists(root.managerDir() + "/restart"));
  EXPECT_TRUE(sn::test::FileExists(root.spool() + "/play3"));
  EXPECT_EQ(root.Noted("SNManager").size(), 1u);
  first.reset();
  ServiceApp third(Options());
  EXPECT_EQ(third.StartUp(), ServiceApp::StartResult::kStarted);
}

// A reader with one open call that it finishes and hands over when told to stop.
ReaderBody OpenCallReader(std::atomic<bool>& open) {
  return [&open](ReaderRun run, std::stop_token stop) {
    SpoolRecorder spool(SpoolRecorder::Context{run.managerDir, run.serial, Family::kVA, run.clock,
                                               ServiceLog(run.managerDir, *run.clock)});
    spool.StartRecording(1);
    const std::vector<uint8_t> audio = Audio(2200, 3);
    for (size_t i = 0; i < 1600; i += 2) spool.StoreSample(1, &audio[i]);
    spool.FlushRecordings(1, 30);
    for (size_t i = 1600; i < audio.size(); i += 2) spool.StoreSample(1, &audio[i]);
    open = true;
    std::mutex mu;
    std::condition_variable_any cv;
    std::unique_lock lock(mu);
    cv.wait(lock, stop, [] { return false; });
    spool.StopAll();
    run.port->Close();
  };
}

TEST_F(ServiceAppTest, StopFinishesOpenCallsLetsTheManagerTakeThemAndEndsThisRootsPrograms) {
  ::setenv("SN_HELPER_TAKE", "1", 1);
  std::atomic<bool> open{false};
  bodies[Family::kVA] = OpenCallReader(open);
  driver.SetSerials({kVa});
  root.Install(SN_SERVICE_HELPER, "SNHttpServer/SNCti");
  root.Install(SN_SERVICE_HELPER, root.outside() + "SNHttpServer/SNCti");

  ServiceApp app(Options());
  ASSERT_EQ(app.StartUp(), ServiceApp::StartResult::kStarted);
  const pid_t ctiInside = StartCti(root.root() + "SNHttpServer/SNCti");
  const pid_t ctiInsideToo = StartCti(root.root() + "SNHttpServer/SNCti");
  const pid_t ctiOutside = StartCti(root.outside() + "SNHttpServer/SNCti");
  ASSERT_TRUE(
      WaitUntil([&] { return open && CompanionsNoted() && root.Noted("SNCti").size() == 3; }));
  ASSERT_EQ(sn::test::ListFolder(root.spool()).size(), 1u);

  const pid_t manager = app.companions().managerPid();
  const pid_t dataServer = app.companions().dataServerPid();
  EXPECT_TRUE(app.ShutDown());

  // The open call was finished whole and handed over, and the manager took it.
  const std::vector<uint8_t> audio = Audio(2200, 3);
  const std::vector<std::string> taken = sn::test::ListFolder(root.taken());
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken[0].substr(0, 1), "0");
  EXPECT_NE(taken[0].find(kVa + " - 1.wav"), std::string::npos);
  EXPECT_EQ(ReadWholeFile(root.taken() + "/" + taken[0]),
            ExpectedHeader(Family::kVA, 2200) + AsText(audio));
  EXPECT_TRUE(sn::test::ListFolder(root.spool()).empty());

  EXPECT_FALSE(ProcessAlive(manager));
  EXPECT_FALSE(ProcessAlive(dataServer));
  EXPECT_FALSE(ProcessAlive(ctiInside));
  EXPECT_FALSE(ProcessAlive(ctiInsideToo));
  EXPECT_TRUE(ProcessAlive(ctiOutside));
  EXPECT_EQ(driver.Log(kVa).closes, 1);
}

TEST_F(ServiceAppTest, EveryWaitOfTheStopIsBounded) {
  // A manager that neither takes recordings nor ends on SIGTERM, and a reader stuck in its
  // driver with a call open.
  ::setenv("SN_HELPER_IGNORE_TERM", "SNManager", 1);
  const std::string waiting = SpoolName('0', "ZOVRAK_VA100002", "3");
  // Its recorder is known, so the manager could still file it: the stop waits for it.
  ASSERT_TRUE(
      DeviceTable(root.managerDir(), Family::kVA).Write(1, slot::kSerial, "ZOVRAK_VA100002"));
  WriteWholeFile(root.spool() + "/" + waiting, "waiting for the manager");
  std::atomic<bool> open{false};
  std::atomic<bool> release{false};
  bodies[Family::kVA] = [&](ReaderRun run, std::stop_token) {
    SpoolRecorder spool(SpoolRecorder::Context{run.managerDir, run.serial, Family::kVA, run.clock,
                                               ServiceLog(run.managerDir, *run.clock)});
    spool.StartRecording(1);
    const uint8_t pair[2] = {1, 2};
    spool.StoreSample(1, pair);
    spool.FlushRecordings(1, 30);
    open = true;
    WaitUntil([&] { return release.load(); }, std::chrono::seconds(60));
  };
  driver.SetSerials({kVa});
  ServiceOptions options = Options();
  options.bounds.readers = std::chrono::milliseconds(200);
  options.bounds.managerGrace = std::chrono::milliseconds(200);
  options.bounds.terminateGrace = std::chrono::milliseconds(200);
  {
    ServiceApp app(std::move(options));
    ASSERT_EQ(app.StartUp(), ServiceApp::StartResult::kStarted);
    ASSERT_TRUE(WaitUntil([&] { return open && CompanionsNoted(); }));
    const pid_t manager = app.companions().managerPid();

    EXPECT_FALSE(app.ShutDown());  // the stuck reader is reported
    EXPECT_FALSE(ProcessAlive(manager));
    EXPECT_EQ(ReadWholeFile(root.spool() + "/" + waiting), "waiting for the manager");
    // The stuck reader's call was handed over as far as it was written.
    std::vector<std::string> handedOver;
    for (const std::string& name : sn::test::ListFolder(root.spool()))
      if (name[0] == '0' && name.find(kVa + " - 1.wav") != std::string::npos)
        handedOver.push_back(name);
    ASSERT_EQ(handedOver.size(), 1u);
    EXPECT_EQ(ReadWholeFile(root.spool() + "/" + handedOver[0]),
              ExpectedHeader(Family::kVA, 2) + "\x01\x02");
    const std::string log = root.Log();
    EXPECT_NE(log.find("Не все записи переданы менеджеру"), std::string::npos) << log;
    EXPECT_NE(log.find("Чтение устройств не завершилось вовремя."), std::string::npos) << log;
    EXPECT_NE(log.find("остановлена принудительно"), std::string::npos) << log;
    release = true;
  }
}

TEST_F(ServiceAppTest, ARecordingOfAnUnknownRecorderDoesNotHoldTheStop) {
  // The manager leaves a recording whose recorder is in no slot; this one takes nothing.
  const std::string unknown = SpoolName('0', "ZOVRAK_VA100003", "3");
  WriteWholeFile(root.spool() + "/" + unknown, "left by the manager");
  ServiceOptions options = Options();
  options.bounds.managerGrace = std::chrono::seconds(5);
  ServiceApp app(std::move(options));
  ASSERT_EQ(app.StartUp(), ServiceApp::StartResult::kStarted);
  ASSERT_TRUE(WaitUntil([&] { return CompanionsNoted(); }));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(app.ShutDown());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
  EXPECT_EQ(root.Log().find("Не все записи переданы менеджеру"), std::string::npos) << root.Log();
  EXPECT_EQ(ReadWholeFile(root.spool() + "/" + unknown), "left by the manager");
}

TEST_F(ServiceAppTest, CompanionsLeftByAnEarlierInstanceAreEndedAndEveryInstanceAtStop) {
  // A service killed earlier left its manager and data server running.
  const pid_t oldManager = StartCti(root.root() + "SNManager/SNManager");
  const pid_t oldDataServer = StartCti(root.root() + "SNHttpServer/SNHttp");
  root.Install(SN_SERVICE_HELPER, root.outside() + "SNManager/SNManager");
  const pid_t otherRoots = StartCti(root.outside() + "SNManager/SNManager");
  ASSERT_TRUE(WaitUntil(
      [&] { return root.Noted("SNManager").size() == 2 && root.Noted("SNHttp").size() == 1; }));

  ServiceApp app(Options());
  ASSERT_EQ(app.StartUp(), ServiceApp::StartResult::kStarted);
  EXPECT_FALSE(ProcessAlive(oldManager));
  EXPECT_FALSE(ProcessAlive(oldDataServer));
  EXPECT_TRUE(ProcessAlive(otherRoots));
  ASSERT_TRUE(WaitUntil(
      [&] { return root.Noted("SNManager").size() == 3 && root.Noted("SNHttp").size() == 2; }));
  EXPECT_NE(root.Log().find("Программа прежнего запуска завершается: " + root.root() +
                            "SNManager/SNManager"),
            std::string::npos)
      << root.Log();

  // Another manager of this root started behind the service's back ends with the stop too.
  const pid_t stray = StartCti(root.root() + "SNManager/SNManager");
  ASSERT_TRUE(WaitUntil([&] { return root.Noted("SNManager").size() == 4; }));
  const pid_t manager = app.companions().managerPid();
  EXPECT_TRUE(app.ShutDown());
  EXPECT_FALSE(ProcessAlive(manager));
  EXPECT_FALSE(ProcessAlive(stray));
  EXPECT_TRUE(ProcessAlive(otherRoots));
}

}  // namespace
}  // namespace sn::service
