#include "console/devices/live_push.h"

#include "common/protocol/live_and_watchdog.h"

namespace sn::console {

void AddLiveAudio(PushDispatch& dispatch, LivePlayer& player, std::chrono::milliseconds idleCheck) {
  dispatch.AddStream(kLiveAudioPushLetter, [&player, idleCheck](TcpStream& connection) {
    player.Run([&player, &connection, idleCheck](char* buffer, size_t n) {
      try {
        while (!connection.WaitReadable(idleCheck))
          if (!player.listening()) return false;
        // A block is written whole: once it begins, the read time-out bounds the rest.
        connection.ReadExactly(buffer, n);
        return true;
      } catch (const TcpError&) {
        return false;
      }
    });
  });
}

}  // namespace sn::console
