#pragma once
#include <optional>
#include <string>

namespace sn {

// The launcher's start at every logon ("sonarolauncher"): an XDG autostart entry
// FOLDER/sonarolauncher.desktop whose Exec starts the launcher with the argument "/avto".
class Autorun {
 public:
  static constexpr const char* kEntryName = "sonarolauncher";
  static constexpr const char* kLogonArgument = "/avto";

  // $SONARO_AUTOSTART_DIR when set and not empty, otherwise /etc/xdg/autostart.
  static std::string DefaultFolder();

  explicit Autorun(std::string folder = DefaultFolder()) : folder_(std::move(folder)) {}

  // FOLDER/sonarolauncher.desktop
  std::string EntryPath() const;

  // Writes the entry (mode 0644, atomically) for the launcher at `launcherPath`, a full path;
  // the folder is not created.
  bool Write(const std::string& launcherPath, std::string* error = nullptr);
  // An entry that is not there counts as removed.
  bool Remove(std::string* error = nullptr);
  bool Exists() const;
  // The Exec line's command as written ("" when there is no entry).
  std::string ReadCommand() const;

  // The Exec value that starts `launcherPath` with "/avto", quoted as desktop entries want.
  static std::string ExecLine(const std::string& launcherPath);

 private:
  std::string folder_;
};

}  // namespace sn
