// The data server the benchmarks run in their own process: an install root laid out by the
// bench, loopback only, a port the system chooses, the quickest password hashing.
#pragma once
#include <string>

#include "common/settings/password_hash.h"
#include "server/server_app.h"

namespace sn::bench {

// `installRoot` ends with "/"; `consolePort` 1 is a port nobody listens on, so pushes fail at
// once.
inline server::ServerApp::Options BenchServerOptions(const std::string& installRoot,
                                                     uint16_t consolePort = 1) {
  server::ServerApp::Options o;
  o.installRoot = installRoot;
  o.ownFolder = installRoot + "SNHttpServer";
  o.port = 0;
  o.consolePort = consolePort;
  o.limits = PasswordHashLimits::Minimum();
  o.listener.address = "127.0.0.1";
  return o;
}

}  // namespace sn::bench
