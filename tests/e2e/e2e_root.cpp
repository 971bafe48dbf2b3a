#include "e2e_root.h"

#include <gtest/gtest.h>

#include "common/settings/settings_file.h"
#include "platform/database.h"
#include "support/call_rows.h"
#include "support/wait_until.h"
#include "tools/first_settings.h"
#include "tools/install_root.h"

namespace sn::e2e {
namespace {

// Waits in these runs are for the program's own threads, which work in milliseconds.
constexpr std::chrono::seconds kWaitBound{8};

// The idle pair the stream generator sends on a quiet VA line.
constexpr char kVaIdleFirst = 0x55;
constexpr char kVaIdleSecond = static_cast<char>(0xD5);

}  // namespace

void ManualClock::SleepFor(Duration d) {
  {
    std::unique_lock lock(mu_);
    if (held_ && d == *held_) {
      ++waiting_;
      cv_.notify_all();
      cv_.wait(lock, [this] { return released_ > 0; });
      --released_;
      --waiting_;
    }
  }
  base_.SleepFor(d);
}

bool ManualClock::SleepFor(Duration d, std::stop_token stop) {
  if (d == std::chrono::seconds(1)) {  // the spool watcher's pause between look-up tries
    {
      std::unique_lock lock(mu_);
      if (held_ && d == *held_) {
        ++waiting_;
        cv_.notify_all();
        const bool released = cv_.wait(lock, stop, [this] { return released_ > 0; });
        --waiting_;
        if (!released) return false;
        --released_;
      }
    }
    base_.SleepFor(d);
    return !stop.stop_requested();
  }
  std::mutex mu;
  std::condition_variable_any cv;
  std::unique_lock lock(mu);
  cv.wait(lock, stop, [] { return false; });
  return false;
}

void ManualClock::HoldPausesOf(Duration d) {
  std::lock_guard lock(mu_);
  held_ = d;
}

bool ManualClock::WaitForHeldPause() {
  std::unique_lock lock(mu_);
  return cv_.wait_for(lock, kWaitBound, [this] { return waiting_ > released_; });
}

void ManualClock::StopHolding() {
  std::lock_guard lock(mu_);
  held_.reset();
  released_ = waiting_;
  cv_.notify_all();
}

void ManualClock::ReleaseOne() {
  std::lock_guard lock(mu_);
  ++released_;
  cv_.notify_all();
}

InstallRoot::InstallRoot() {
  const tools::InstallRootReport report = tools::SetUpInstallRoot({dir_.path(), "", ""});
  for (const auto& problem : report.problems) ADD_FAILURE() << problem;
}

void InstallRoot::WriteSettings(const std::function<void(SettingsData&)>& change) {
  SettingsData data = tools::NewInstallationSettings(root(), "");
  data.general.minLen = 1;
  change(data);
  sn::test::WriteWholeFile(managerDir() + "/" + kSettingsFileName, SerializeSettings(data));
}

void InstallRoot::PutRecorder(const RecorderLine& line) const {
  const DeviceTable table(managerDir(), line.family);
  ASSERT_TRUE(table.Write(line.slot, slot::kConnected, "+"));
  ASSERT_TRUE(table.Write(line.slot, slot::kSerial, line.serial));
  ASSERT_TRUE(table.Write(line.slot, slot::LineNameOffset(line.family, line.line),
                          LineNameBytes(line.name)));
  if (line.family == Family::kVA) {
    ASSERT_TRUE(table.Write(line.slot, slot::kVaIdleA, std::string(1, kVaIdleFirst)));
    ASSERT_TRUE(table.Write(line.slot, slot::kVaIdleB, std::string(1, kVaIdleSecond)));
  }
  if (line.family == Family::kVB) {
    // Any dial-mode byte but "+" dials by tone.
    ASSERT_TRUE(table.Write(line.slot, slot::VbDialMode(line.line), line.toneDialling ? "-" : "+"));
  }
}

std::vector<CallRow> InstallRoot::CallRows() const {
  return test::AllCallRows(managerDir() + "/Records.mdb");
}

std::string InstallRoot::StoredPath(const CallRow& row) const {
  std::string hhmmss = row.time;
  std::erase(hhmmss, ':');
  return managerDir() + "/VoiceData/" + row.date + "/" + row.co + hhmmss + ".wav";
}

std::string InstallRoot::StoredTrailer(const CallRow& row) const {
  const std::string bytes = sn::test::ReadWholeFile(StoredPath(row));
  return bytes.size() >= 200 ? bytes.substr(bytes.size() - 200) : std::string();
}

std::string InstallRoot::Log() const {
  const std::string path = managerDir() + "/SNManager.log";
  return sn::test::FileExists(path) ? sn::test::ReadWholeFile(path) : std::string();
}

RunningManager::RunningManager(const InstallRoot& root, Clock& clock) : root_(root) {
  auto app = std::make_shared<manager::ManagerApp>(
      root.managerDir(), clock,
      [this](const manager::ManagerShared& shared) {
        lists_ = &shared.callLists;
        settings_ = &shared.settings;
        return manager::MakeManagerParts(shared);
      },
      manager::SpoolWatcherOptions{2, std::chrono::hours(1)});
  auto running = std::make_shared<std::promise<void>>();
  std::future<void> started = running->get_future();
  app->SetOnRunning([running] { running->set_value(); });
  run_ =
      std::async(std::launch::async, [app, token = stop_.get_token()] { return app->Run(token); });
  const bool up = sn::test::WaitUntil(
      [&] {
        return started.wait_for(std::chrono::seconds(0)) == std::future_status::ready ||
               run_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
      },
      kWaitBound);
  const bool isUp = up && started.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  EXPECT_TRUE(isUp) << "SNManager did not come up\n" << root.Log();
  if (!isUp) lists_ = nullptr;  // a program that ended has no lists
  if (!isUp) settings_ = nullptr;
}

RunningManager::~RunningManager() {
  Stop();
}

int RunningManager::Stop() {
  if (stopped_) return 0;
  stopped_ = true;
  stop_.request_stop();
  return run_.get();
}

bool RunningManager::HasEntry(const std::string& line, bool extensionKey) const {
  if (!lists_) return false;
  manager::CallLists::Guard guard(*lists_);
  if (!guard.locked()) return false;
  for (const auto& e : guard.entries())
    if ((extensionKey ? e.extension : e.trunk) == line) return true;
  return false;
}

bool RunningManager::WaitForEntry(const std::string& line, bool extensionKey) const {
  return sn::test::WaitUntil([&] { return HasEntry(line, extensionKey); }, kWaitBound);
}

bool RunningManager::WaitForRows(size_t count) const {
  return sn::test::WaitUntil([&] { return root_.CallRows().size() >= count; }, kWaitBound);
}

bool RunningManager::WaitForSettings(
    const std::function<bool(const manager::ManagerSettings&)>& holds) const {
  return sn::test::WaitUntil(
      [&] {
        if (!settings_) return false;
        const std::optional<manager::ManagerSettings> now = settings_->Snapshot();
        return now && holds(*now);
      },
      kWaitBound);
}

std::string TrailerField(const std::string& trailer, size_t position, size_t width) {
  if (trailer.size() < position - 1 + width) return {};
  std::string text = trailer.substr(position - 1, width);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace sn::e2e
