#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace sn {

// A file without a name, for data too large to keep in memory: it is unlinked from the
// start, so nothing is left behind however the process ends, and its space is freed when
// the object goes. Failures throw std::system_error.
class UnlinkedTempFile {
 public:
  // In `folder`; empty: $TMPDIR, else /tmp.
  static UnlinkedTempFile Create(const std::string& folder = {});

  UnlinkedTempFile(UnlinkedTempFile&& other) noexcept;
  UnlinkedTempFile& operator=(UnlinkedTempFile&& other) noexcept;
  UnlinkedTempFile(const UnlinkedTempFile&) = delete;
  UnlinkedTempFile& operator=(const UnlinkedTempFile&) = delete;
  ~UnlinkedTempFile();

  void Append(std::string_view bytes);
  // Exactly n bytes from `offset`, which must lie within what was appended.
  void ReadAt(uint64_t offset, char* out, size_t n) const;
  uint64_t size() const { return size_; }

 private:
  explicit UnlinkedTempFile(int fd) : fd_(fd) {}
  int fd_ = -1;
  uint64_t size_ = 0;
};

}  // namespace sn
