#pragma once
#include <cstddef>
#include <cstdint>

namespace sn {

// The data server's port and the manager's liveness probe "w", shared by the watchdog that
// sends it and the data server that answers it.

constexpr uint16_t kDataServerPort = 5517;
// Names another port for the data server, so that tests need not take the real one.
constexpr const char* kDataServerPortVariable = "SONARO_SERVER_PORT";
// kDataServerPort, or the port the environment names (a number from 1 to 65535).
uint16_t DataServerPort();

// The consoles' listener, where pushes and back-connections go.
constexpr uint16_t kConsolePort = 5518;
constexpr const char* kConsolePortVariable = "SONARO_CONSOLE_PORT";
uint16_t ConsolePort();

// `fallback`, or the port the environment variable names (a number from 1 to 65535).
uint16_t PortFromEnvironment(const char* variable, uint16_t fallback);

constexpr char kWatchdogCommand = 'w';
// Sent by the watchdog; the data server reads and ignores them.
constexpr size_t kProbeNameWidth = 30;
constexpr const char* kProbeName = "kelmorvat";
constexpr size_t kProbePasswordWidth = 20;
constexpr const char* kProbePassword = "pobnilcuvaz";
// The two fixed answers of the data server, nine digits each in fields of 10 bytes. They
// begin with different digits, so a server that repeats its first answer fails the probe.
constexpr size_t kWatchdogAnswerWidth = 10;
constexpr const char* kWatchdogFirstAnswer = "471820365";
constexpr const char* kWatchdogSecondAnswer = "938164027";
// What the watchdog checks: the first character of the second answer.
constexpr char kWatchdogAnswerMark = kWatchdogSecondAnswer[0];

}  // namespace sn
