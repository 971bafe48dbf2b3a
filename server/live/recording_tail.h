#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace sn::server {

// The tail rule of live listening, for one listener: at every change of the recording, one
// block of `blockSize` bytes holding what was appended since the previous change (the newest
// bytes when more), zero-filled; the first block of a recording (or after Reset) holds its
// last `blockSize` bytes, also when earlier changes found it too short. Nothing goes out before the
// file holds a whole block of audio after its header, so no block carries header bytes.
class RecordingTail {
 public:
  RecordingTail(size_t blockSize, size_t headerSize) : block_(blockSize), header_(headerSize) {}

  // The next block of the file `path` (opened read-only), or nothing: the file cannot be
  // opened, has not changed size, or is still too short.
  std::optional<std::string> Next(const std::string& path);
  // The next block is a first one again.
  void Reset();

 private:
  const size_t block_;
  const size_t header_;
  std::string path_;  // the recording the remembered size belongs to
  uint64_t size_ = 0;
  bool sent_ = false;  // a block of it went out: the next holds only what is new
};

}  // namespace sn::server
