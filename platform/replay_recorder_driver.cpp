#include "platform/replay_recorder_driver.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <mutex>

#include "platform/replay_ports.h"

namespace sn {

namespace {

using std::chrono::nanoseconds;

constexpr uint64_t kVbFrameNs = 32'000'000;  // 256 samples at 8000 per second
constexpr uint64_t kVbFullFrameBytes = 2 + 4 * 256;

// Ceiling of count * unitNs / per without overflow for any realistic count.
uint64_t ScaledCeil(uint64_t count, uint64_t unitNs, uint64_t per) {
  return count / per * unitNs + (count % per * unitNs + per - 1) / per;
}

}  // namespace

struct ReplayRecorderDriver::Positions : ReplayUnplugSink {
  mutable std::mutex mu;
  std::map<std::string, std::shared_ptr<ReplayCursor>> bySerial;

  // Where this file was left; a different file under the serial starts at 0.
  std::shared_ptr<ReplayCursor> Resume(const std::string& serial, const ReplayFileIdentity& id) {
    std::lock_guard lock(mu);
    std::shared_ptr<ReplayCursor>& cursor = bySerial[serial];
    if (!cursor || !(cursor->id == id)) cursor = std::make_shared<ReplayCursor>(id);
    return cursor;
  }
  // An unplugged recorder's file is gone; one that comes back under its name is a new stream.
  void Unplugged(const std::string& serial, const ReplayFileIdentity& id) override {
    std::lock_guard lock(mu);
    auto it = bySerial.find(serial);
    if (it != bySerial.end() && it->second->id == id) bySerial.erase(it);
  }
  void KeepOnly(const std::vector<std::string>& attached) {
    std::lock_guard lock(mu);
    std::erase_if(bySerial, [&](const auto& e) {
      return std::find(attached.begin(), attached.end(), e.first) == attached.end();
    });
  }
};

bool IsReplaySerial(std::string_view name) {
  if (name.size() != 15 || name.substr(0, 8) != "ZOVRAK_V") return false;
  if (name[8] != 'A' && name[8] != 'B' && name[8] != 'C') return false;
  return std::all_of(name.begin() + 9, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

nanoseconds ReplayDueTime(char familyCode, uint64_t index, uint64_t markersThrough) {
  const uint64_t count = index + 1;
  switch (familyCode) {
    case 'B': {
      // One frame per 32 ms whatever its length; bytes outside frames (a stream without
      // markers) still come no faster than a stream of full frames.
      const uint64_t byFrames = markersThrough * kVbFrameNs;
      const uint64_t byBytes = ScaledCeil(count, kVbFrameNs, kVbFullFrameBytes);
      return nanoseconds{std::max(byFrames, byBytes)};
    }
    case 'C':
      return nanoseconds{ScaledCeil(count, 1'000'000'000, 192'000)};
    default:
      return nanoseconds{ScaledCeil(count, 1'000'000'000, 512'000)};
  }
}

ReplayRecorderDriver::ReplayRecorderDriver(std::string folder, Clock& clock)
    : folder_(std::move(folder)), clock_(clock), positions_(std::make_shared<Positions>()) {}

ReplayRecorderDriver::~ReplayRecorderDriver() = default;

std::vector<std::string> ReplayRecorderDriver::ListSerials() {
  std::vector<std::string> serials;
  DIR* dir = opendir(folder_.c_str());
  if (dir == nullptr) return serials;
  while (dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    if (!IsReplaySerial(name)) continue;
    struct stat st;
    if (lstat((folder_ + "/" + name).c_str(), &st) != 0) continue;
    if (S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode)) serials.push_back(name);
  }
  closedir(dir);
  std::sort(serials.begin(), serials.end());
  positions_->KeepOnly(serials);
  return serials;
}

std::unique_ptr<RecorderPort> ReplayRecorderDriver::OpenBySerial(const std::string& serial) {
  if (!IsReplaySerial(serial)) return nullptr;
  const std::string path = folder_ + "/" + serial;
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return nullptr;
  const bool fifo = S_ISFIFO(st.st_mode);
  if (!fifo && !S_ISREG(st.st_mode)) return nullptr;
  // A FIFO opens without waiting for its writer; until one comes, reads time out.
  // Without access times: on a FIFO every read after a write would update its inode.
  const int flags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | (fifo ? O_NONBLOCK : 0);
  int fd = ::open(path.c_str(), flags | O_NOATIME);
  if (fd < 0 && errno == EPERM) fd = ::open(path.c_str(), flags);  // not the file's owner
  if (fd < 0) return nullptr;
  // The file opened must be the one looked at, and the port watches that the entry stays it.
  const auto opened = ReplayIdentityOf(fd, "", AT_EMPTY_PATH);
  const auto entry = ReplayIdentityOf(AT_FDCWD, path.c_str(), 0);
  if (!opened || !entry || !(*opened == *entry)) {
    ::close(fd);
    return nullptr;
  }
  if (fifo) return MakeReplayFifoPort(fd, path, *opened);
  return MakeReplayFilePort(fd, path, serial, positions_->Resume(serial, *opened), clock_,
                            positions_);
}

uint64_t ReplayRecorderDriver::Position(const std::string& serial) const {
  std::lock_guard lock(positions_->mu);
  auto it = positions_->bySerial.find(serial);
  return it == positions_->bySerial.end() ? 0 : it->second->position.load();
}

}  // namespace sn
