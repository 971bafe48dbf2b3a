/*
 * Builds a throwaway install tree inside a temporary directory and lists what is left of it, so
 * that a test can compare the tree before and after a removal. The constructor makes the folders
 * first and then writes one-byte files into them. The root is a subfolder of the temporary
 * directory, which leaves room beside it for files that a removal must not reach. Tree() reads the
 * disk anew on each call, so its result is a snapshot.
 */
#pragma once
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace sn::uninstall::test {

// An install root laid out as the installation leaves it, with a call database, a spool
// holding recordings and every entry the installation puts into ROOT/packaging.
class FixtureRoot {
 public:
  FixtureRoot() {
    for (const char* folder : {"SNService", "SNManager", "SNManager/TempData", "SNManager/.locks",
                               "SNHttpServer", "SNConsole", "SNConsole/TempData", "packaging"})
      std::filesystem::create_directories(root() + "/" + folder);
    // No VoiceData folder is made here: the store starts with a database and without recordings.
    for (const char* file : {"SNService/SNService",
                             "SNService/SNLauncher",
                             "SNManager/SNManager",
                             "SNManager/VA",
                             "SNManager/VB",
                             "SNManager/VC",
                             "SNManager/data",
                             "SNManager/Language.mdb",
                             "SNManager/Records.mdb",
                             "SNManager/Records.mdb-wal",
                             "SNManager/Records.mdb-shm",
                             "SNManager/SNService.log",
                             "SNManager/.locks/mutexconv",
                             "SNManager/TempData/3 01.01.2026 10 00 00 ZOVRAK_VA100001 - 1.wav",
                             "SNManager/TempData/play1",
                             "SNHttpServer/SNHttp",
                             "SNConsole/SNConsole",
                             "SNConsole/va.bmp",
                             "SNConsole/vb.bmp",
                             "SNConsole/vc.bmp",
                             "SNConsole/TempData/x.wav",
                             "packaging/SNService.service",
                             "packaging/99-sonaro4-recorders.rules",
                             "packaging/SNLauncher.desktop",
                             "packaging/SNConsole.desktop",
                             "packaging/Uninstall.desktop",
                             "Uninstall",
                             "Sonaro5 Инструкция.doc",
                             "Zovrak VA1 Инструкция.doc"})
      sn::test::WriteWholeFile(root() + "/" + file, "x");
  }

  std::string root() const { return dir_ / "Sonaro4"; }
  std::string outside() const { return dir_.path(); }
  std::string operator/(const std::string& relative) const { return root() + "/" + relative; }

  // Adds the one recording a test needs to see the store as in use; without this call there is not
  // even a VoiceData folder.
  void AddRecording() {
    std::filesystem::create_directories(root() + "/SNManager/VoiceData/20260101");
    sn::test::WriteWholeFile(root() + "/SNManager/VoiceData/20260101/Line1100000.wav", "RIFF");
  }

  // Every entry left under the root, root-relative, sorted; "(gone)" when the root went.
  std::vector<std::string> Tree() const {
    std::vector<std::string> tree;
    std::error_code ec;
    // An empty root gives an empty list and a missing one gives a single entry, so the two can be
    // told apart.
    if (!std::filesystem::exists(root(), ec)) return {"(gone)"};
    for (auto it = std::filesystem::recursive_directory_iterator(root(), ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      std::string entry = std::filesystem::relative(it->path(), root()).string();
      // is_directory() follows links, so without the second test a link to a folder would be
      // marked as a folder too.
      if (it->is_directory() && !it->is_symlink()) entry += "/";
      tree.push_back(entry);
    }
    // Directory iteration has no fixed order; sorted lists can be compared with ==.
    std::sort(tree.begin(), tree.end());
    return tree;
  }

 private:
  sn::test::TempDir dir_;
};

}  // namespace sn::uninstall::test
