#include "server/server_state.h"

#include "server/cti/cti_mode.h"

namespace sn::server {

ServerState::ServerState(Paths p, TextLog l, PasswordHashLimits limits,
                         PushDelivery::Options pushOptions)
    : paths(std::move(p)),
      log(std::move(l)),
      settingsFile(paths.managerDir + "/" + kSettingsFileName, limits, &log),
      passwordLimits(limits),
      consoles(paths.managerDir + "/" + kConsoleListFileName, &log),
      pushes(consoles, &log, pushOptions),
      live(listeners, spoolChanges, paths.managerDir + "/TempData", &log,
           {pushOptions.port, pushOptions.connectTimeout, pushOptions.writeTimeout}) {}

ServerState::~ServerState() = default;

}  // namespace sn::server
