#pragma once
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "launcher/launch_environment.h"
#include "launcher/tray_icon.h"
#include "platform/clock.h"

namespace sn::launcher::test {

// The system as the launcher sees it, recording what the launcher did and when (on the
// fake clock, in ms since the fake began).
class FakeLaunchEnvironment : public LaunchEnvironment {
 public:
  explicit FakeLaunchEnvironment(FakeClock& clock) : clock_(clock), start_(clock.Monotonic()) {}

  bool controllable = false;
  int walksUntilFound = -1;  // the walk (1-based) that finds the service; -1 never
  std::map<std::string, std::uint32_t> settings;

  int walks = 0;
  std::vector<long> walkTimes;
  std::vector<std::string> events;  // "service-start@T", "console@T", "service-stop", ...

  bool ServiceControllable() override { return controllable; }
  bool ServiceProcessFound() override {
    ++walks;
    walkTimes.push_back(Now());
    return walksUntilFound > 0 && walks >= walksUntilFound;
  }
  void RequestServiceStart() override { events.push_back("service-start@" + At()); }
  void RequestServiceStop() override { events.push_back("service-stop"); }
  void StartConsole() override { events.push_back("console@" + At()); }
  void EndConsoles() override { events.push_back("end-consoles"); }
  std::uint32_t ReadSetting(const char* name) override {
    const auto it = settings.find(name);
    return it == settings.end() ? 0 : it->second;
  }

 private:
  long Now() const {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(clock_.Monotonic() - start_).count());
  }
  std::string At() const { return std::to_string(Now()); }

  FakeClock& clock_;
  std::chrono::steady_clock::time_point start_;
};

// A notification area that refuses the icon `failures` times, then takes it.
class FakeTray : public TrayIcon {
 public:
  int failures = 0;
  int addCalls = 0;
  bool shown = false;
  bool removed = false;
  bool exitEnabled = true;
  std::vector<std::string>* log = nullptr;  // "tray-removed" goes here when set

  bool Add() override {
    ++addCalls;
    if (addCalls <= failures) return false;
    shown = true;
    return true;
  }
  void Remove() override {
    shown = false;
    removed = true;
    if (log) log->push_back("tray-removed");
  }
  void SetExitEnabled(bool enabled) override { exitEnabled = enabled; }
};

}  // namespace sn::launcher::test
