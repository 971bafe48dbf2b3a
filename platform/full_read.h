#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>

#include "platform/clock.h"
#include "platform/recorder_driver.h"

namespace sn {

// A recorder read as the recorders' driver does it: the whole `length` unless the time-out
// passes first, when what came so far is returned. `chunk(to, want)` is one read of the
// device: kReadOk with the bytes it brought (0 when nothing came in its pass), or a failure,
// which ends the read.
template <class Chunk>
ReadResult ReadUntilFull(uint8_t* buffer, size_t length, Clock::Duration timeout, Clock& clock,
                         Chunk&& chunk) {
  const auto deadline = clock.Monotonic() + timeout;
  size_t got = 0;
  while (got < length) {
    const ReadResult r = chunk(buffer + got, length - got);
    if (r.status != kReadOk) return {r.status, 0};
    got += r.bytes;
    if (got < length && clock.Monotonic() >= deadline) break;
  }
  return {kReadOk, got};
}

}  // namespace sn
