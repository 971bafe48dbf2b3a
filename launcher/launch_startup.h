#pragma once
#include <string>
#include <vector>

#include "launcher/launch_decision.h"
#include "launcher/launch_environment.h"
#include "platform/clock.h"

namespace sn::launcher {

// The probe for a running service: up to 3 walks, a 100 ms pause after each that misses.
inline constexpr int kServiceProbeWalks = 3;
inline constexpr Clock::Duration kServiceProbePause{100};
// Between the service start request and the console start.
inline constexpr Clock::Duration kConsoleStartDelay{1000};

bool ProbeServiceRunning(LaunchEnvironment& env, Clock& clock);

struct StartUpResult {
  LaunchFacts facts;
  LaunchPlan plan;
};

// The whole start-up: finds out the facts (the probe first; the argument only when no service
// runs), decides, and starts the service and the console as decided. Showing the message and
// the icon is the caller's.
StartUpResult RunStartUp(LaunchEnvironment& env, Clock& clock,
                         const std::vector<std::string>& args);

}  // namespace sn::launcher
