#include "platform/autorun.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "platform/desktop_entry.h"
#include "platform/file_replace.h"

namespace sn {

std::string Autorun::DefaultFolder() {
  const char* env = std::getenv("SONARO_AUTOSTART_DIR");
  return env != nullptr && env[0] != '\0' ? env : "/etc/xdg/autostart";
}

std::string Autorun::EntryPath() const {
  std::string folder = folder_;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder + "/" + kEntryName + ".desktop";
}

std::string Autorun::ExecLine(const std::string& launcherPath) {
  return "\"" + DesktopExecQuotedText(launcherPath) + "\" " + kLogonArgument;
}

bool Autorun::Write(const std::string& launcherPath, std::string* error) {
  if (launcherPath.empty() || launcherPath.front() != '/' ||
      launcherPath.find_first_of("\r\n") != std::string::npos ||
      launcherPath.find('\0') != std::string::npos) {
    if (error) *error = "not a full path of a program: " + launcherPath;
    return false;
  }
  const std::string text =
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name=Sonaro Launcher\n"
      "Comment=Starts the call recording service at logon\n"
      "Exec=" +
      ExecLine(launcherPath) +
      "\n"
      "Terminal=false\n"
      "NoDisplay=true\n"
      "X-GNOME-Autostart-enabled=true\n";
  return ReplaceFile(EntryPath(), text, 0644, error);
}

bool Autorun::Remove(std::string* error) {
  const std::string path = EntryPath();
  if (unlink(path.c_str()) == 0 || errno == ENOENT) return true;
  if (error) *error = "cannot remove " + path + ": " + std::strerror(errno);
  return false;
}

bool Autorun::Exists() const {
  struct stat st {};
  return lstat(EntryPath().c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string Autorun::ReadCommand() const {
  std::ifstream in(EntryPath());
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("Exec=", 0) == 0) return line.substr(5);
  return std::string();
}

}  // namespace sn
