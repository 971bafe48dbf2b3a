#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sn {

// A file descriptor closed when it goes out of scope.
class UniqueFd {
 public:
  explicit UniqueFd(int fd = -1) : fd_(fd) {}
  ~UniqueFd();
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }

 private:
  int fd_;
};

// A folder opened for listing. A whole path (a configured root) may lead through symlinks;
// a folder inside an open one is never opened through a symlink.
UniqueFd OpenFolder(const std::string& path);
UniqueFd OpenFolderAt(int parentFd, const std::string& name);

// A file of an open folder opened read-only, never through a symlink and without waiting on
// a FIFO; not-ok when it does not open.
UniqueFd OpenFileReadOnlyAt(int folderFd, const std::string& name);

// A regular file of an open folder opened for reading, or for reading and writing without
// truncation: never through a symlink, never created, without waiting on a FIFO; not-ok
// for anything that is not a regular file.
UniqueFd OpenRegularFileAt(int folderFd, const std::string& name, bool forWriting);

// Whether an open descriptor is a regular file (not a pipe, a device, a socket or a folder).
bool IsRegularFile(int fd);

// The whole text of the regular file at `path` (a configured path may lead through links),
// read without waiting on a pipe that stands under its name; nullopt when there is no regular
// file there or it cannot be read.
std::optional<std::string> ReadRegularFile(const std::string& path);

// Removes a regular file of an open folder; a symlink or any other kind of entry is left.
// False when nothing was removed.
bool RemoveRegularFileAt(int folderFd, const std::string& name);

// The names in an open folder, "." and ".." left out, in the order the file system gives
// them. The listing is read whole first, so changes to the folder do not disturb it.
std::vector<std::string> ListFolderNames(int folderFd);

// The size of a regular file of an open folder (never a symlink); nullopt otherwise.
std::optional<uint64_t> RegularFileSizeAt(int folderFd, const std::string& name);

}  // namespace sn
