#include "platform/temp_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <utility>

namespace sn {

namespace {

[[noreturn]] void Fail(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

std::string DefaultFolder() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp && *tmp ? tmp : "/tmp";
}

}  // namespace

UnlinkedTempFile UnlinkedTempFile::Create(const std::string& folder) {
  const std::string dir = folder.empty() ? DefaultFolder() : folder;
  int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) {
    // File systems without O_TMPFILE: a unique name, removed at once.
    std::string name = dir + "/sn-spill-XXXXXX";
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) Fail("cannot create a temporary file in " + dir);
    ::unlink(name.c_str());
  }
  return UnlinkedTempFile(fd);
}

UnlinkedTempFile::UnlinkedTempFile(UnlinkedTempFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(std::exchange(other.size_, 0)) {}

UnlinkedTempFile& UnlinkedTempFile::operator=(UnlinkedTempFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

UnlinkedTempFile::~UnlinkedTempFile() {
  if (fd_ >= 0) ::close(fd_);
}

void UnlinkedTempFile::Append(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(size_));
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail("cannot write a temporary file");
    }
    size_ += static_cast<uint64_t>(n);
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

void UnlinkedTempFile::ReadAt(uint64_t offset, char* out, size_t n) const {
  if (offset > size_ || n > size_ - offset) {
    errno = EINVAL;
    Fail("read past the end of a temporary file");
  }
  while (n > 0) {
    const ssize_t got = ::pread(fd_, out, n, static_cast<off_t>(offset));
    if (got < 0) {
      if (errno == EINTR) continue;
      Fail("cannot read a temporary file");
    }
    if (got == 0) {
      errno = EIO;
      Fail("temporary file ended early");
    }
    out += got;
    offset += static_cast<uint64_t>(got);
    n -= static_cast<size_t>(got);
  }
}

}  // namespace sn
