#pragma once
#include <chrono>

#include "console/playback/live_player.h"
#include "console/push_listener.h"

namespace sn::console {

// "e": the connection's blocks go to `player` on the listener's thread of that connection.
// A line that records nothing sends nothing for as long as it stays silent, so the stream is
// waited on in slices of `idleCheck` for as long as the player listens, and ends soon after
// listening stops even when the server never closes it.
void AddLiveAudio(PushDispatch& dispatch, LivePlayer& player,
                  std::chrono::milliseconds idleCheck = std::chrono::milliseconds(500));

}  // namespace sn::console
