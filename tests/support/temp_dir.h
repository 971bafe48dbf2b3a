#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

namespace sn::test {

// A fresh folder under the system temporary folder, removed with everything in it on
// destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // path() + "/" + relative
  std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }

 private:
  std::string path_;
};

std::string ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);
// The permission bits (07777) of `path` itself, a link not followed; 0 when it is missing.
mode_t ModeOf(const std::string& path);
std::vector<std::string> ListFolder(const std::string& path);  // sorted names, no "." ".."

// Folder of the built programs and tools.
std::string BinaryDir();

}  // namespace sn::test
