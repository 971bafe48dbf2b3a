#include "server/server_state.h"

#include "server/cti/cti_mode.h"

namespace sn::server {

ServerState::ServerState(Paths p, TextLog l, PasswordHashLimits limits,
                         PushDelivery::Options pushOptions)
    : ServerCommon(std::move(p), std::move(l)),
      data(paths.managerDir, limits, &log),
      consoles(paths.managerDir, &log, pushOptions),
      live(paths.managerDir, &log,
           {pushOptions.port, pushOptions.connectTimeout, pushOptions.writeTimeout}) {}

ServerState::~ServerState() = default;

}  // namespace sn::server
