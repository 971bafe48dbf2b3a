#pragma once
#include <functional>
#include <string>

namespace sn::uninstall {

// Removal inside one install root by root-relative paths. Every folder on the way is opened
// without following symbolic links, so a link can never lead a removal out of the root; a
// link found as an entry is removed as the link itself.
class RootFiles {
 public:
  explicit RootFiles(std::string root);
  ~RootFiles();
  RootFiles(const RootFiles&) = delete;
  RootFiles& operator=(const RootFiles&) = delete;

  bool ok() const { return rootFd_ >= 0; }

  // A regular file or link at `relative`; false when missing, a folder, or not removable.
  bool RemoveFile(const std::string& relative);
  // Deletes the non-folder entries of the folder `relative` that `keep` does not keep.
  void EmptyFolder(const std::string& relative,
                   const std::function<bool(const std::string&)>& keep);
  // Removes the folder when it is empty ("" is the root itself).
  bool RemoveFolder(const std::string& relative);
  // Whether anything (not followed) stands at `relative`.
  bool Exists(const std::string& relative) const;

 private:
  // The folder holding `relative`'s last part, opened safely, and that part's name.
  int OpenParent(const std::string& relative, std::string* name) const;
  int OpenFolder(const std::string& relative) const;

  std::string root_;
  int rootFd_ = -1;
};

}  // namespace sn::uninstall
