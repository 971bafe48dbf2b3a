#include "console/playback/recording_download.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <optional>

#include "common/protocol/call_requests.h"
#include "common/protocol/message_codec.h"
#include "common/recording/store_path.h"
#include "common/system/atomic_file.h"
#include "console/calls/record_requests.h"
#include "platform/tcp_stream.h"

namespace sn::console {
namespace {

// Up to `n` bytes as they arrive; 0 when the peer has closed. Throws when nothing comes
// within `idle`.
size_t ReadSome(TcpStream& s, char* out, size_t n, std::chrono::milliseconds idle) {
  for (;;) {
    pollfd p{s.fd(), POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(idle.count()));
    if (ready == 0) throw TcpError(TcpError::Kind::kTimeout, "the download stalled");
    if (ready < 0) {
      if (errno == EINTR) continue;
      throw TcpError(TcpError::Kind::kFailed, "poll failed");
    }
    const ssize_t got = recv(s.fd(), out, n, 0);
    if (got >= 0) return static_cast<size_t>(got);
    if (errno != EINTR && errno != EAGAIN)
      throw TcpError(TcpError::Kind::kFailed, "the download broke off");
  }
}

}  // namespace

bool HoldsWholeRecording(std::string_view bytes) {
  if (bytes.size() < 8 || bytes.substr(0, 4) != "RIFF") return false;
  uint64_t riffSize = 0;
  for (int i = 7; i >= 4; --i) riffSize = riffSize << 8 | static_cast<unsigned char>(bytes[i]);
  return bytes.size() >= riffSize + 8;
}

DownloadResult DownloadRecording(const std::string& host, uint16_t port, const RecordKey& key,
                                 const std::string& path, const DownloadLimits& limits) {
  const auto failed = [](DownloadFailure f, std::string why) {
    return DownloadResult{f, std::move(why)};
  };
  std::string bytes;
  std::optional<TcpStream> s;
  try {
    s.emplace(TcpStream::Connect(host, port, limits.connectTimeout));
    s->SetWriteTimeout(limits.connectTimeout);
    Send(*s, DownloadRecordingRequest{key});
  } catch (const std::exception& e) {
    return failed(DownloadFailure::kConnect, e.what());
  }
  try {
    char chunk[65536];
    for (;;) {
      const size_t n = ReadSome(*s, chunk, sizeof chunk, limits.idleTimeout);
      if (n == 0) break;  // the server closed: the file is whole
      if (bytes.size() + n > limits.maxBytes)
        return failed(DownloadFailure::kRead, "the recording is larger than allowed");
      bytes.append(chunk, n);
    }
  } catch (const std::exception& e) {
    return failed(DownloadFailure::kRead, e.what());
  }
  if (!bytes.empty() && !HoldsWholeRecording(bytes))
    return failed(DownloadFailure::kShort, "the server closed after " +
                                               std::to_string(bytes.size()) +
                                               " bytes, before the whole recording");
  std::string error;
  AtomicWriteOptions options;
  options.mode = 0600;
  if (!WriteFileAtomically(path, bytes, options, error))
    return failed(DownloadFailure::kFile, error);
  return {};
}

std::vector<DownloadResult> DownloadBatch(const std::string& host, uint16_t port,
                                          const std::vector<DownloadItem>& items,
                                          const DownloadLimits& limits,
                                          const std::atomic<bool>* cancel) {
  std::vector<DownloadResult> results;
  for (const DownloadItem& item : items) {
    if (cancel != nullptr && *cancel) break;
    results.push_back(DownloadRecording(host, port, item.key, item.path, limits));
    const DownloadFailure f = results.back().failure;
    if (f == DownloadFailure::kConnect || f == DownloadFailure::kFile) break;
  }
  return results;
}

std::string SaveBatchPath(const std::string& folder, const CallRow& row) {
  const std::string day = DayFolderName(row.cells[kColDate]);
  if (day.empty()) return {};
  std::string time;
  for (char c : row.cells[kColTime])
    if (c >= '0' && c <= '9') time += c;
  std::string name = StoreLineName(row.cells[kColLine]);
  // "." and ".." alone would name the folder itself or its parent.
  if (name.find_first_not_of('.') == std::string::npos) name = std::string(name.size(), '0');
  return folder + "/" + day + "/" + name + time + ".wav";
}

bool EnsureDayFolder(const std::string& filePath) {
  const std::string dir = std::filesystem::path(filePath).parent_path().string();
  struct stat st {};
  if (lstat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  return mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
}

}  // namespace sn::console
