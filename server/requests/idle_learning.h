#pragma once
#include <string>

#include "common/protocol/call_requests.h"
#include "platform/clock.h"
#include "server/requests/busy_peers.h"
#include "server/requests/dispatcher.h"
#include "server/server_state.h"

namespace sn::server {

// How often and how far apart the learned-pair file is looked for.
struct LearnAttempts {
  int count = 10;
  Clock::Duration pause{2000};
};

// Asks the service to learn the idle pair of the VA recorder `serial`: deletes its
// learned-pair file, marks "+" at the learn byte of every VA slot holding the serial, and
// looks for the new file up to `attempts.count` times, the first at once. Only a well-formed
// VA serial that stands in a slot of "VA" is acted on; otherwise nothing is touched and the
// reply is 256, 256 at once, as it is when no pair comes.
LearnIdlePatternReply LearnIdlePattern(const std::string& managerDir, const std::string& serial,
                                       Clock& clock, const LearnAttempts& attempts = {});

// What a learning waits on and marks: the manager's folder and the clock, and the consoles
// with a learning running.
struct LearningParts {
  ServerCommon& common;
  BusyPeers& learning;
};

// "p": one at a time per console; a second one meanwhile is answered 256, 256 at once.
RequestAction ReadLearnIdlePattern(RequestContext& request, const LearningParts& parts);

}  // namespace sn::server
