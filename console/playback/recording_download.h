#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/protocol/wire_records.h"
#include "console/calls/call_list.h"

namespace sn::console {

struct DownloadLimits {
  std::chrono::milliseconds connectTimeout{3000};
  // A server that sends nothing for this long has stopped: the download fails.
  std::chrono::milliseconds idleTimeout{30000};
  size_t maxBytes = size_t{1} << 30;
};

enum class DownloadFailure {
  kNone,
  kConnect,  // the server was not reached or took no request
  kRead,     // the bytes broke off, stalled or were too many
  kShort,    // the server closed before the whole recording came (text 145)
  kFile,     // the local file could not be written
};

struct DownloadResult {
  DownloadFailure failure = DownloadFailure::kNone;
  std::string error;  // why, for the log
  bool ok() const { return failure == DownloadFailure::kNone; }
};

// "i" for `key` on a connection of its own; the stored file's bytes until the server closes
// go to `path` through a temporary file beside it and a rename, so a player holding the old
// file keeps it whole and a failed download leaves no half file. The close is the only end
// mark, so the bytes are kept only when they hold the whole recording its header announces
// (see HoldsWholeRecording); nothing at all is the server's way of saying there is none.
DownloadResult DownloadRecording(const std::string& host, uint16_t port, const RecordKey& key,
                                 const std::string& path, const DownloadLimits& limits = {});

// A stored recording is a RIFF file followed by the call's trailer: it is whole when it is at
// least its RIFF size + 8 bytes long.
bool HoldsWholeRecording(std::string_view bytes);

struct DownloadItem {
  RecordKey key;
  std::string path;
};

// The files in order, one connection each. A file whose bytes break off is given up and
// the next one fetched; an unreachable server or a file that cannot be written ends the
// batch, as does `cancel`. One result per file tried.
std::vector<DownloadResult> DownloadBatch(const std::string& host, uint16_t port,
                                          const std::vector<DownloadItem>& items,
                                          const DownloadLimits& limits,
                                          const std::atomic<bool>* cancel = nullptr);

// Where a call of a multi-save goes: <folder>/<yyyymmdd>/<line><hhmmss>.wav, the line name
// with the store's replacement of separators, so no name can leave the day folder. Empty
// when the row's date is not a date.
std::string SaveBatchPath(const std::string& folder, const CallRow& row);

// Makes the day folder of `filePath` unless it is there; refuses a symlink in its place.
bool EnsureDayFolder(const std::string& filePath);

}  // namespace sn::console
