/*
 * Writes a WAV file whose audio length is known only at the end. Create writes a header with a
 * placeholder size, Write collects audio in a buffer that Drain empties into the file, and Finish
 * adds the trailer and patches both size fields. Closing through Abandon or the destructor drops
 * buffered audio and leaves the placeholder sizes in place.
 */
#include "common/audio/stored_wav_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace sn {

namespace {

void Put32(std::string& s, uint32_t v) {
  // Lowest byte first on any host: 0x01020304 becomes 04 03 02 01.
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

}  // namespace

StoredWavWriter::~StoredWavWriter() {
  Abandon();
}

std::string StoredWavWriter::Header(const StoredAudioFormat& format, uint32_t dataSize) {
  const auto f = static_cast<uint32_t>(kAudioFormatRecordSize + format.extra.size());
  AudioFormatRecord record = format.record;
  record.cbSize = static_cast<uint16_t>(format.extra.size());
  std::string h;
  h.reserve(28 + f);
  h += "RIFF";
  // Everything after the first 8 bytes: the header is 28 + f long, so f = 18 with 1000 audio bytes
  // gives 1038.
  Put32(h, f + dataSize + 20);
  h += "WAVE";
  h += "fmt ";
  Put32(h, f);
  h += AudioFormatRecordBytes(record);
  h += format.extra;
  h += "data";
  Put32(h, dataSize);
  return h;
}

bool StoredWavWriter::Create(const std::string& path, const StoredAudioFormat& format,
                             uint32_t placeholderDataSize) {
  Abandon();
  error_ = 0;
  dataBytes_ = 0;
  // Keeps the extra size within the 16-bit cbSize that Header stores; the largest accepted is
  // 65517 bytes.
  if (format.extra.size() > 0xFFFF - kAudioFormatRecordSize) {
    error_ = EINVAL;
    return false;
  }
  formatLength_ = kAudioFormatRecordSize + format.extra.size();
  buffer_.clear();
  buffer_.reserve(kBufferBytes);
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    error_ = errno;
    return false;
  }
  const std::string header = Header(format, placeholderDataSize);
  return WriteAll(header.data(), header.size());
}

bool StoredWavWriter::Write(const uint8_t* data, size_t size) {
  if (fd_ < 0) return false;
  // The RIFF size (f + data + 20) must stay within 32 bits.
  if (dataBytes_ + size > 0xFFFFFFFFull - formatLength_ - 20) {
    error_ = EFBIG;
    return false;
  }
  dataBytes_ += size;
  while (size > 0) {
    const size_t n = std::min(size, kBufferBytes - buffer_.size());
    buffer_.insert(buffer_.end(), data, data + n);
    data += n;
    size -= n;
    // Draining as soon as the buffer is full leaves room for the next pass, so n is never 0 and
    // the loop advances.
    if (buffer_.size() == kBufferBytes && !Drain()) return false;
  }
  return true;
}

bool StoredWavWriter::Drain() {
  const bool ok = WriteAll(buffer_.data(), buffer_.size());
  buffer_.clear();
  return ok;
}

bool StoredWavWriter::Finish(const std::string& trailer) {
  if (fd_ < 0) return false;
  const auto data = static_cast<uint32_t>(dataBytes_);
  const auto f = static_cast<uint32_t>(formatLength_);
  // The buffered audio must go out before the trailer to keep file order. The sizes are patched
  // last, at fixed offsets: 4 for RIFF and, with f = 18, 42 for the data size.
  bool ok = Drain() && WriteAll(trailer.data(), trailer.size()) && WriteAt(4, f + data + 20) &&
            WriteAt(24 + f, data);
  if (ok && ::fsync(fd_) != 0) {
    error_ = errno;
    ok = false;
  }
  // The descriptor is closed even after a failure, and a close error is recorded only if nothing
  // failed earlier, so error_ keeps the first cause.
  if (::close(fd_) != 0 && ok) {
    error_ = errno;
    ok = false;
  }
  fd_ = -1;
  return ok;
}

void StoredWavWriter::Abandon() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool StoredWavWriter::WriteAll(const void* data, size_t size) {
  const auto* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd_, p, size);
    if (n < 0) {
      // An interrupted call wrote nothing and is repeated; a short write continues from where it
      // stopped.
      if (errno == EINTR) continue;
      error_ = errno;
      return false;
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool StoredWavWriter::WriteAt(uint64_t offset, uint32_t value) {
  unsigned char b[4];
  for (int i = 0; i < 4; ++i) b[i] = static_cast<unsigned char>((value >> (8 * i)) & 0xFF);
  if (::pwrite(fd_, b, 4, static_cast<off_t>(offset)) != 4) {
    error_ = errno ? errno : EIO;
    return false;
  }
  return true;
}

}  // namespace sn
