#include "tools/install_root.h"

#include <fcntl.h>
#include <stdio.h>  // renameat2
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <system_error>

#include "common/recording/calls_schema.h"
#include "common/settings/language_table.h"
#include "platform/database.h"
#include "platform/desktop_entry.h"
#include "tools/moved_root.h"

namespace sn::tools {

namespace fs = std::filesystem;

const std::vector<ProgramPlace>& ProgramPlaces() {
  static const std::vector<ProgramPlace> kPlaces = {
      {"SNService", "SNService"}, {"SNLauncher", "SNService"},
      {"SNManager", "SNManager"}, {"SNHttp", "SNHttpServer"},
      {"SNConsole", "SNConsole"}, {"Uninstall", ""},  // the uninstaller lies at the root
  };
  return kPlaces;
}

const std::vector<DeviceTableSize>& DeviceTableSizes() {
  static const std::vector<DeviceTableSize> kSizes = {
      {"VA", 5 * 2001}, {"VB", 25 * 501}, {"VC", 25 * 501}};
  return kSizes;
}

namespace {

constexpr const char* kRootPlaceholder = "@ROOT@";
// The systemd unit names the root it was written for.
constexpr const char* kUnitFile = "packaging/SNService.service";

constexpr const char* kFolders[] = {"SNService", "SNManager", "SNManager/TempData", "SNHttpServer",
                                    "SNConsole"};

std::string Errno(const std::string& what, const std::string& path) {
  return what + " " + path + ": " + std::strerror(errno);
}

// Gives `temp` the name `final` unless that name is taken; false with errno EEXIST when it is.
bool PlaceWithoutReplacing(const fs::path& temp, const fs::path& final) {
  if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, final.c_str(), RENAME_NOREPLACE) == 0)
    return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  return ::link(temp.c_str(), final.c_str()) == 0;  // file systems without the rename flag
}

class Installer {
 public:
  Installer(const InstallRootOptions& options, InstallRootReport& report)
      : options_(options), root_(fs::absolute(options.root).lexically_normal()), report_(report) {}

  void Run() {
    std::error_code ec;
    fs::create_directories(root_, ec);
    if (ec || !fs::is_directory(root_)) {
      report_.problems.push_back("cannot create the install root " + root_.string() + ": " +
                                 (ec ? ec.message() : "not a folder"));
      return;
    }
    for (const char* folder : kFolders) MakeFolder(folder);
    for (const auto& table : DeviceTableSizes()) MakeDeviceTable(table);
    MakeDatabase("SNManager/Records.mdb", CreateCallsTable);
    MakeDatabase("SNManager/Language.mdb", CreateLanguageTable);
    InstallPrograms();
    // Read before the packaging writes this root's unit over it.
    const std::optional<std::string> unitRoot = RootNamedByUnit(At(kUnitFile));
    InstallPackaging();
    if (unitRoot) RepointCopiedSettings(*unitRoot);
  }

 private:
  fs::path At(const std::string& relative) const { return root_ / relative; }
  // The root as the unit and the settings name it: without a trailing "/".
  std::string RootText() const {
    std::string root = root_.string();
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    return root;
  }

  // A root copied or moved whole would go on filing into the folders of the one it came from.
  void RepointCopiedSettings(const std::string& oldRoot) {
    const std::string root = RootText();
    std::vector<RepointedFolder> repointed;
    std::string error;
    if (!RepointSettingsFile(root, oldRoot, repointed, error))
      report_.problems.push_back("the settings of a root copied from " + oldRoot +
                                 " were not pointed at this root: " + error);
    for (const auto& r : repointed)
      report_.repointed.push_back(r.setting + ": " + r.from + " -> " + r.to);
  }

  void MakeFolder(const std::string& relative) {
    std::error_code ec;
    const fs::path path = At(relative);
    const bool made = fs::create_directories(path, ec);
    if (ec || !fs::is_directory(path)) {
      report_.problems.push_back("cannot create the folder " + relative + ": " +
                                 (ec ? ec.message() : "a file of that name is in the way"));
    } else if (made) {
      report_.created.push_back(relative + "/");
    }
  }

  // Writes a new data file whole under a temporary name and links it into place, so that the
  // final name never shows a half-written file and an existing file is never replaced.
  void PublishNewFile(const std::string& relative,
                      const std::function<bool(const fs::path&)>& fill) {
    const fs::path final = At(relative);
    const fs::path temp = final.parent_path() / ("." + final.filename().string() + ".part");
    std::error_code ec;
    fs::remove(temp, ec);  // a leftover of an interrupted run is ours
    if (!fill(temp)) {
      fs::remove(temp, ec);
      return;
    }
    if (PlaceWithoutReplacing(temp, final)) {
      report_.created.push_back(relative);
    } else if (errno == EEXIST) {
      report_.kept.push_back(relative);
    } else {
      report_.problems.push_back(Errno("cannot put in place", relative));
    }
    fs::remove(temp, ec);
  }

  void MakeDeviceTable(const DeviceTableSize& table) {
    const std::string relative = std::string("SNManager/") + table.name;
    struct stat st {};
    if (::lstat(At(relative).c_str(), &st) == 0) {
      if (!S_ISREG(st.st_mode) || static_cast<size_t>(st.st_size) != table.bytes) {
        report_.problems.push_back(relative + " has " + std::to_string(st.st_size) +
                                   " bytes, a device table " + std::to_string(table.bytes) +
                                   "; left as it is");
      } else {
        report_.kept.push_back(relative);
      }
      return;
    }
    // Zero bytes throughout: every slot's serial reads as empty, so every slot is free.
    PublishNewFile(relative, [&](const fs::path& temp) {
      const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      if (fd < 0) {
        report_.problems.push_back(Errno("cannot create", temp.string()));
        return false;
      }
      const std::string zeros(table.bytes, '\0');
      const bool ok =
          ::write(fd, zeros.data(), zeros.size()) == static_cast<ssize_t>(zeros.size()) &&
          ::fsync(fd) == 0;
      if (!ok) report_.problems.push_back(Errno("cannot write", temp.string()));
      ::close(fd);
      return ok;
    });
  }

  void MakeDatabase(const std::string& relative, void (*schema)(Database&)) {
    const fs::path path = At(relative);
    std::error_code ec;
    if (fs::exists(fs::symlink_status(path, ec))) {
      // Keep every row; only a missing table is added.
      try {
        Database db = Database::Open(path.string());
        schema(db);
        report_.kept.push_back(relative);
      } catch (const DatabaseError& e) {
        report_.problems.push_back(std::string(e.what()) + "; left as it is");
      }
      return;
    }
    PublishNewFile(relative, [&](const fs::path& temp) {
      try {
        Database db = Database::Create(temp.string());
        schema(db);
        return true;  // closing the last connection folds the WAL back into the file
      } catch (const DatabaseError& e) {
        report_.problems.push_back(e.what());
        return false;
      }
    });
  }

  // The last step of a replacement: the temporary file gets its mode and is renamed over the
  // old one; on any error (also one of the steps before) it is removed and reported.
  bool PutInPlace(const fs::path& temp, const fs::path& dest, fs::perms mode, std::error_code ec) {
    if (!ec) fs::permissions(temp, mode, ec);
    if (!ec) fs::rename(temp, dest, ec);
    if (ec) {
      report_.problems.push_back("cannot install " + dest.string() + ": " + ec.message());
      fs::remove(temp, ec);
      return false;
    }
    return true;
  }

  // Programs are replaced whole: copied under a temporary name, then renamed over the old
  // file, which a running program may keep using until it ends.
  bool CopyReplacing(const fs::path& source, const fs::path& dest, fs::perms mode) {
    const fs::path temp = dest.parent_path() / ("." + dest.filename().string() + ".part");
    std::error_code ec;
    fs::remove(temp, ec);
    fs::copy_file(source, temp, ec);
    return PutInPlace(temp, dest, mode, ec);
  }

  void InstallPrograms() {
    const auto exec = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                      fs::perms::others_read | fs::perms::others_exec;
    for (const auto& place : ProgramPlaces()) {
      const fs::path source = fs::path(options_.binDir) / place.program;
      std::error_code ec;
      if (!fs::is_regular_file(source, ec)) continue;  // not built yet
      const std::string folder = place.folder;
      const std::string relative = folder.empty() ? place.program : folder + "/" + place.program;
      if (CopyReplacing(source, At(relative), exec)) report_.installed.push_back(relative);
    }
  }

  // A packaging file that names the root as "@ROOT@" (the systemd unit) gets this root's
  // path in its place; any other is copied as it is.
  bool InstallPackagingFile(const fs::path& source, const fs::path& dest,
                            const std::string& relative, fs::perms mode) {
    std::ifstream in(source, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) {
      report_.problems.push_back("cannot read " + source.string());
      return false;
    }
    if (text.find(kRootPlaceholder) == std::string::npos) return CopyReplacing(source, dest, mode);
    std::string root = RootText();
    if (dest.extension() == ".service") {
      // A unit file quotes the path and reads "%" as a specifier; text that would end the
      // quote or the line cannot be given there.
      if (root.find_first_of("\"\\\n\r") != std::string::npos) {
        report_.problems.push_back(relative + " not written: the root path holds a quote, " +
                                   "backslash or line end, which a systemd unit cannot take");
        return false;
      }
      std::string escaped;
      for (char c : root) escaped += c == '%' ? std::string("%%") : std::string(1, c);
      root = escaped;
    } else if (dest.extension() == ".desktop") {
      if (root.find_first_of("\n\r") != std::string::npos) {
        report_.problems.push_back(relative + " not written: the root path holds a line end");
        return false;
      }
      root = DesktopExecQuotedText(root);  // the entries name the root inside quotes
    }
    std::string filled;
    for (size_t at = 0;;) {
      const size_t next = text.find(kRootPlaceholder, at);
      filled += text.substr(at, next - at);
      if (next == std::string::npos) break;
      filled += root;
      at = next + std::strlen(kRootPlaceholder);
    }
    return WriteReplacing(filled, dest, mode);
  }

  bool WriteReplacing(const std::string& bytes, const fs::path& dest, fs::perms mode) {
    const fs::path temp = dest.parent_path() / ("." + dest.filename().string() + ".part");
    std::error_code ec;
    fs::remove(temp, ec);
    {
      std::ofstream out(temp, std::ios::binary | std::ios::trunc);
      out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      out.close();
      if (!out) ec = std::make_error_code(std::errc::io_error);
    }
    return PutInPlace(temp, dest, mode, ec);
  }

  void InstallPackaging() {
    std::error_code ec;
    if (options_.packagingDir.empty() || !fs::is_directory(options_.packagingDir, ec)) return;
    const auto mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                      fs::perms::others_read;
    const fs::path from(options_.packagingDir);
    for (auto it = fs::recursive_directory_iterator(from, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      if (!it->is_regular_file(ec)) continue;
      const std::string relative = "packaging/" + fs::relative(it->path(), from).string();
      const fs::path dest = At(relative);
      fs::create_directories(dest.parent_path(), ec);
      if (InstallPackagingFile(it->path(), dest, relative, mode))
        report_.installed.push_back(relative);
    }
    if (ec) report_.problems.push_back("cannot read " + from.string() + ": " + ec.message());
  }

  const InstallRootOptions& options_;
  fs::path root_;
  InstallRootReport& report_;
};

}  // namespace

InstallRootReport SetUpInstallRoot(const InstallRootOptions& options) {
  InstallRootReport report;
  Installer(options, report).Run();
  return report;
}

}  // namespace sn::tools
