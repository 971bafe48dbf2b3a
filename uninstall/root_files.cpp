/*
 * Deletes files and folders below one root through folder descriptors instead of full paths.
 * OpenFolder walks down from rootFd_ one part at a time, and OpenParent uses it to reach the
 * folder that holds an entry. The public methods then act on the entry's bare name within that
 * descriptor and close it afterwards.
 */
#include "uninstall/root_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace sn::uninstall {
namespace {

// O_NOFOLLOW guards only the last part of a path, which is why OpenFolder opens each part with a
// call of its own.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Empty pieces are dropped: "SNManager/TempData" gives two parts, and "" gives none, which stands
// for the root.
std::vector<std::string> Parts(const std::string& relative) {
  std::vector<std::string> parts;
  size_t at = 0;
  while (at <= relative.size()) {
    size_t end = relative.find('/', at);
    if (end == std::string::npos) end = relative.size();
    if (end > at) parts.push_back(relative.substr(at, end - at));
    at = end + 1;
  }
  return parts;
}

bool PlainPart(const std::string& part) {
  return part != "." && part != "..";
}

}  // namespace

RootFiles::RootFiles(std::string root) : root_(std::move(root)) {
  rootFd_ = open(root_.c_str(), kFolderFlags);
}

RootFiles::~RootFiles() {
  if (rootFd_ >= 0) close(rootFd_);
}

// Starts from a duplicate, so closing each level on the way down never closes rootFd_. The caller
// owns the descriptor returned; -1 means that a part was missing, a link, not a folder, or a dot
// name.
int RootFiles::OpenFolder(const std::string& relative) const {
  if (rootFd_ < 0) return -1;
  int fd = dup(rootFd_);
  for (const auto& part : Parts(relative)) {
    if (fd < 0 || !PlainPart(part)) {
      if (fd >= 0) close(fd);
      return -1;
    }
    const int next = openat(fd, part.c_str(), kFolderFlags);
    close(fd);
    fd = next;
  }
  return fd;
}

// "SNManager/TempData" gives the name TempData and the opened SNManager. A name without a slash
// gives the root as its parent.
int RootFiles::OpenParent(const std::string& relative, std::string* name) const {
  const auto parts = Parts(relative);
  if (parts.empty() || !PlainPart(parts.back())) return -1;
  *name = parts.back();
  const auto slash = relative.rfind('/');
  return OpenFolder(slash == std::string::npos ? std::string() : relative.substr(0, slash));
}

bool RootFiles::RemoveFile(const std::string& relative) {
  std::string name;
  const int parent = OpenParent(relative, &name);
  if (parent < 0) return false;
  struct stat st {};
  bool removed = false;
  if (fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode))
    removed = unlinkat(parent, name.c_str(), 0) == 0;
  close(parent);
  return removed;
}

void RootFiles::EmptyFolder(const std::string& relative,
                            const std::function<bool(const std::string&)>& keep) {
  const int fd = OpenFolder(relative);
  if (fd < 0) return;
  // closedir also closes the descriptor given to fdopendir, so the listing gets a duplicate and fd
  // stays open for the deletions.
  const int listFd = dup(fd);
  DIR* dir = listFd >= 0 ? fdopendir(listFd) : nullptr;
  if (dir == nullptr) {
    if (listFd >= 0) close(listFd);
    close(fd);
    return;
  }
  // The names are collected first, because deleting entries during readdir may change what it
  // returns.
  std::vector<std::string> names;
  while (const dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    names.push_back(name);
  }
  closedir(dir);
  for (const auto& name : names) {
    struct stat st {};
    if (fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode)) continue;
    if (keep && keep(name)) continue;
    unlinkat(fd, name.c_str(), 0);  // a file that will not go stays; the next step runs
  }
  close(fd);
}

bool RootFiles::RemoveFolder(const std::string& relative) {
  // The root has no parent descriptor here, so it is removed by its path. rmdir refuses a folder
  // that is not empty.
  if (Parts(relative).empty()) return rmdir(root_.c_str()) == 0;
  std::string name;
  const int parent = OpenParent(relative, &name);
  if (parent < 0) return false;
  const bool removed = unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0;
  close(parent);
  return removed;
}

// An entry whose parent folder is already gone counts as absent. ExecuteRemoval relies on this for
// programs whose folders were removed.
bool RootFiles::Exists(const std::string& relative) const {
  std::string name;
  const int parent = OpenParent(relative, &name);
  if (parent < 0) return false;
  struct stat st {};
  const bool exists = fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  close(parent);
  return exists;
}

}  // namespace sn::uninstall
