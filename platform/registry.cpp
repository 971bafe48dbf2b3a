#include "platform/registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/file_replace.h"
#include "platform/folder_entries.h"

namespace sn {
namespace {

constexpr const char* kDefaultFile = "/etc/Sonaro4/registry.conf";
constexpr mode_t kFileMode = 0644;

std::string Trim(const std::string& s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  const auto last = s.find_last_not_of(" \t");
  return s.substr(first, last - first + 1);
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    at = end + 1;
  }
  return lines;
}

// The section a "[name]" line opens, or empty when the line is not a section header.
std::optional<std::string> SectionOf(const std::string& line) {
  const std::string t = Trim(line);
  if (t.size() < 2 || t.front() != '[' || t.back() != ']') return std::nullopt;
  return Trim(t.substr(1, t.size() - 2));
}

// The name of a "name=value" line (comments and blank lines have none).
std::optional<std::string> NameOf(const std::string& line) {
  const std::string t = Trim(line);
  if (t.empty() || t[0] == ';' || t[0] == '#' || t[0] == '[') return std::nullopt;
  const auto eq = line.find('=');
  if (eq == std::string::npos) return std::nullopt;
  return Trim(line.substr(0, eq));
}

std::string ValueOf(const std::string& line) {
  return line.substr(line.find('=') + 1);
}

bool ValidName(const std::string& name, bool mayBeEmpty) {
  if (name.empty()) return mayBeEmpty;
  if (Trim(name) != name) return false;
  return name.find_first_of("=[]\r\n;#") == std::string::npos &&
         name.find('\0') == std::string::npos;
}

std::string ReadFd(int fd) {
  std::string text;
  char buf[4096];
  ssize_t n;
  while ((n = pread(fd, buf, sizeof buf, static_cast<off_t>(text.size()))) > 0)
    text.append(buf, static_cast<size_t>(n));
  return text;
}

// The locked, current file: a writer that replaced the file while this one waited for the
// lock leaves the waiter holding the old one, so it opens the new one and locks again.
int LockCurrentFile(const std::string& path, std::string* error) {
  for (;;) {
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, kFileMode);
    if (fd < 0) {
      if (error) *error = "cannot open " + path + ": " + std::strerror(errno);
      return -1;
    }
    while (flock(fd, LOCK_EX) != 0) {
      if (errno == EINTR) continue;
      if (error) *error = "cannot lock " + path + ": " + std::strerror(errno);
      close(fd);
      return -1;
    }
    struct stat held {};
    struct stat now {};
    if (fstat(fd, &held) == 0 && stat(path.c_str(), &now) == 0 && held.st_dev == now.st_dev &&
        held.st_ino == now.st_ino)
      return fd;
    close(fd);
  }
}

}  // namespace

std::string Registry::DefaultFile() {
  const char* env = std::getenv("SONARO_REGISTRY");
  return env != nullptr && env[0] != '\0' ? env : kDefaultFile;
}

std::optional<std::string> Registry::ReadText(const std::string& key,
                                              const std::string& name) const {
  const auto text = ReadRegularFile(file_);
  if (!text) return std::nullopt;
  std::string section;
  for (const auto& line : SplitLines(*text)) {
    if (const auto s = SectionOf(line)) {
      section = *s;
      continue;
    }
    if (section == key && NameOf(line) == name) return ValueOf(line);
  }
  return std::nullopt;
}

std::optional<std::uint32_t> Registry::ReadNumber(const std::string& key,
                                                  const std::string& name) const {
  const auto text = ReadText(key, name);
  if (!text) return std::nullopt;
  const std::string t = Trim(*text);
  std::uint32_t value = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
  if (ec != std::errc() || end != t.data() + t.size() || t.empty()) return std::nullopt;
  return value;
}

std::uint32_t Registry::ReadNumberOrZero(const std::string& key, const std::string& name) const {
  return ReadNumber(key, name).value_or(0);
}

bool Registry::WriteText(const std::string& key, const std::string& name, const std::string& value,
                         std::string* error) {
  if (value.find_first_of("\r\n") != std::string::npos || value.find('\0') != std::string::npos) {
    if (error) *error = "a registry value cannot hold a line end";
    return false;
  }
  return Change(key, name, &value, error);
}

bool Registry::WriteNumber(const std::string& key, const std::string& name, std::uint32_t value,
                           std::string* error) {
  const std::string text = std::to_string(value);
  return Change(key, name, &text, error);
}

bool Registry::Remove(const std::string& key, const std::string& name, std::string* error) {
  return Change(key, name, nullptr, error);
}

bool Registry::Change(const std::string& key, const std::string& name, const std::string* value,
                      std::string* error) {
  if (!ValidName(key, true) || !ValidName(name, false)) {
    if (error) *error = "not a registry name: \"" + key + "\" \"" + name + "\"";
    return false;
  }
  if (value == nullptr) {
    // Removing from a missing file changes nothing and needs no file.
    struct stat st {};
    if (stat(file_.c_str(), &st) != 0 && errno == ENOENT) return true;
  }
  const int fd = LockCurrentFile(file_, error);
  if (fd < 0) return false;
  const std::vector<std::string> lines = SplitLines(ReadFd(fd));

  std::vector<std::string> out;
  std::string section;
  bool inKey = key.empty();
  bool keyFound = key.empty();
  bool written = false;
  size_t insertAt = 0;  // after the last value line of the key
  const std::string newLine = value ? name + "=" + *value : std::string();
  for (const auto& line : lines) {
    if (const auto s = SectionOf(line)) {
      section = *s;
      inKey = section == key;
      if (inKey) {
        keyFound = true;
        out.push_back(line);
        insertAt = out.size();
        continue;
      }
      out.push_back(line);
      continue;
    }
    if (inKey && NameOf(line) == name) {
      // The first line of the name is changed in place; repeats of it go.
      if (value && !written) {
        out.push_back(newLine);
        insertAt = out.size();
      }
      written = true;
      continue;
    }
    out.push_back(line);
    if (inKey && Trim(line) != "") insertAt = out.size();
  }
  const bool changed = written || value != nullptr;
  if (value && !written) {
    if (keyFound) {
      out.insert(out.begin() + static_cast<std::ptrdiff_t>(insertAt), newLine);
    } else {
      out.push_back("[" + key + "]");
      out.push_back(newLine);
    }
  }
  bool ok = true;
  if (changed) {
    std::string text;
    for (const auto& line : out) text += line + "\n";
    struct stat st {};
    const mode_t mode = fstat(fd, &st) == 0 ? (st.st_mode & 07777) : kFileMode;
    ok = ReplaceFile(file_, text, mode, error);
  }
  close(fd);  // after the rename: the next writer finds the new file
  return ok;
}

}  // namespace sn
