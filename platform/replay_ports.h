#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/clock.h"
#include "platform/recorder_driver.h"

namespace sn {

// Which file a folder entry is. Inode numbers are reused at once on some file systems, so the
// birth time (where the file system keeps one) tells a recreated file from the old one.
struct ReplayFileIdentity {
  uint64_t dev = 0;
  uint64_t ino = 0;
  int64_t birthSec = 0;
  uint32_t birthNsec = 0;
  bool operator==(const ReplayFileIdentity&) const = default;
};

// statx of `path` under `dirFd` (AT_EMPTY_PATH in `flags` for the descriptor itself); never
// follows a link.
std::optional<ReplayFileIdentity> ReplayIdentityOf(int dirFd, const char* path, int flags);

// How far a replayed file has been delivered; shared by the driver (for the next open of the
// same file) and the port that reads it, which moves it without a lock.
struct ReplayCursor {
  explicit ReplayCursor(ReplayFileIdentity fileId) : id(fileId) {}
  const ReplayFileIdentity id;
  std::atomic<uint64_t> position{0};
};

// Called by a port whose file was deleted: the serial's cursor is dropped, so a file that
// comes back under the name is a new stream.
class ReplayUnplugSink {
 public:
  virtual ~ReplayUnplugSink() = default;
  virtual void Unplugged(const std::string& serial, const ReplayFileIdentity& id) = 0;
};

// The ports over an opened replay file. Both read the file in large chunks into a buffer of
// their own and serve the readers' small reads from it.
std::unique_ptr<RecorderPort> MakeReplayFilePort(int fd, std::string path, std::string serial,
                                                 std::shared_ptr<ReplayCursor> cursor, Clock& clock,
                                                 std::shared_ptr<ReplayUnplugSink> unplug);
std::unique_ptr<RecorderPort> MakeReplayFifoPort(int fd, std::string path, ReplayFileIdentity id);

}  // namespace sn
