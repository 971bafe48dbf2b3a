#include "manager/filing_journal.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>

namespace sn::manager {
namespace {

constexpr std::string_view kTmp = ".tmp";
constexpr size_t kLargestJournal = 1 << 20;
// Stamps become wall-clock times and are set against the recording's start: one beyond half
// of what such a time holds is none the manager wrote, and would overflow there.
constexpr int64_t kFurthestStampMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::system_clock::duration::max())
                                         .count() /
                                     2;

bool EndsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// Values go one to a field: tabs, line feeds and backslashes are escaped.
std::string Escape(std::string_view v) {
  std::string out;
  for (char c : v) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\t')
      out += "\\t";
    else if (c == '\n')
      out += "\\n";
    else
      out += c;
  }
  return out;
}

std::string Unescape(std::string_view v) {
  std::string out;
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i] != '\\' || i + 1 == v.size()) {
      out += v[i];
      continue;
    }
    const char c = v[++i];
    out += c == 't' ? '\t' : c == 'n' ? '\n' : c;
  }
  return out;
}

std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> out;
  size_t start = 0;
  for (;;) {
    const size_t tab = line.find('\t', start);
    out.push_back(line.substr(start, tab == std::string_view::npos ? line.npos : tab - start));
    if (tab == std::string_view::npos) return out;
    start = tab + 1;
  }
}

template <typename T>
bool Number(std::string_view text, T& value) {
  const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
  return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

// A unit is a file of the spool folder itself: a journal whose name would lead anywhere else
// (a folder, a parent, another place) is not one the manager wrote, and reads as none.
bool IsPlainName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

std::string PathOf(const std::string& tempData, const std::string& spoolName) {
  return tempData + "/" + JournalName(spoolName);
}

}  // namespace

bool IsJournalTemporary(std::string_view name) {
  return name.size() > 1 && name[0] == '.' && name[1] == kJournalState && EndsWith(name, kTmp);
}

std::string JournalText(const FilingJournal& j) {
  std::string t;
  t += "line\t" + Escape(j.lineName) + "\n";
  t += std::string("vb\t") + (j.vbFamily ? "1" : "0") + "\n";
  t += "number\t" + Escape(j.number) + "\n";
  t += "callerid\t" + Escape(j.callerId) + "\n";
  for (size_t i = 0; i < j.extensions.size(); ++i) {
    const int64_t stamp = i < j.stampsMs.size() ? j.stampsMs[i] : 0;
    t += "ext\t" + Escape(j.extensions[i]) + "\t" + std::to_string(stamp) + "\n";
  }
  t += std::string("split\t") + (j.split ? "1" : "0") + "\t" + (j.partsWritten ? "1" : "0") + "\t" +
       (j.firstPartStored ? "1" : "0") + "\n";
  for (const FilingUnit& u : j.units)
    t += "unit\t" + Escape(u.name) + "\t" + std::to_string(u.size) + "\t" +
         std::to_string(u.inode) + "\t" + std::to_string(u.prepared) + "\t" +
         std::to_string(u.extension) + "\n";
  t += "end\n";
  return t;
}

std::optional<FilingJournal> ParseJournal(std::string_view text) {
  FilingJournal j;
  bool ended = false;
  size_t start = 0;
  while (!ended && start < text.size()) {
    const size_t lf = text.find('\n', start);
    if (lf == std::string_view::npos) return std::nullopt;  // cut short
    const auto f = Fields(text.substr(start, lf - start));
    start = lf + 1;
    const std::string_view key = f[0];
    if (key == "end") {
      ended = true;
    } else if (key == "line" && f.size() == 2) {
      j.lineName = Unescape(f[1]);
    } else if (key == "vb" && f.size() == 2) {
      j.vbFamily = f[1] == "1";
    } else if (key == "number" && f.size() == 2) {
      j.number = Unescape(f[1]);
    } else if (key == "callerid" && f.size() == 2) {
      j.callerId = Unescape(f[1]);
    } else if (key == "ext" && f.size() == 3) {
      int64_t stamp = 0;
      if (!Number(f[2], stamp) || stamp > kFurthestStampMs || stamp < -kFurthestStampMs)
        return std::nullopt;
      j.extensions.push_back(Unescape(f[1]));
      j.stampsMs.push_back(stamp);
    } else if (key == "split" && f.size() == 4) {
      j.split = f[1] == "1";
      j.partsWritten = f[2] == "1";
      j.firstPartStored = f[3] == "1";
    } else if (key == "unit" && f.size() == 6) {
      FilingUnit u;
      u.name = Unescape(f[1]);
      if (!IsPlainName(u.name)) return std::nullopt;
      if (!Number(f[2], u.size) || !Number(f[3], u.inode) || !Number(f[4], u.prepared) ||
          !Number(f[5], u.extension))
        return std::nullopt;
      if (u.extension >= static_cast<int>(j.extensions.size())) return std::nullopt;
      j.units.push_back(u);
    } else {
      return std::nullopt;
    }
  }
  if (!ended) return std::nullopt;
  return j;
}

namespace {

// Writes `text` over the start of a file just opened, cuts it there and closes it. A spare is
// cut rather than emptied first: its block stays allocated, where truncating to nothing would
// free it and take a new one. False with errno set.
bool WriteAndClose(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n =
        ::pwrite(fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int err = n < 0 ? errno : ENOSPC;
      ::close(fd);
      errno = err;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  // Cut only what an older, longer text left past the end: cutting a file to the size it has
  // still costs the file system a journalled change of the inode.
  struct stat st {};
  const bool longer = ::fstat(fd, &st) != 0 || st.st_size > static_cast<off_t>(text.size());
  if (longer && ::ftruncate(fd, static_cast<off_t>(text.size())) != 0) {
    const int err = errno;
    ::close(fd);
    errno = err;
    return false;
  }
  return ::close(fd) == 0;
}

// The journal's text in the file `temp` (made when missing, never followed when a link).
bool WriteTemporary(const std::string& temp, const FilingJournal& journal) {
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  return fd >= 0 && WriteAndClose(fd, JournalText(journal));
}

std::string SpareName(uint64_t number) {
  std::string name(1, '.');
  name += kJournalState;
  name += "spare";
  name += std::to_string(number);
  name += kTmp;
  return name;
}

}  // namespace

JournalSpares::~JournalSpares() {
  for (const auto& name : kept_) ::unlink((tempData_ + "/" + name).c_str());
}

std::string JournalSpares::Take() {
  std::lock_guard lock(mu_);
  if (!kept_.empty()) {
    std::string name = std::move(kept_.back());
    kept_.pop_back();
    return name;
  }
  return SpareName(next_++);
}

std::string JournalSpares::Room() {
  std::lock_guard lock(mu_);
  if (kept_.size() >= kMostKept) return std::string();
  return SpareName(next_++);
}

void JournalSpares::Keep(std::string name) {
  std::lock_guard lock(mu_);
  kept_.push_back(std::move(name));
}

namespace {

// WriteJournal; `exchange` when a journal is there to become a spare.
bool ReplaceJournal(const std::string& tempData, const std::string& spoolName,
                    const FilingJournal& journal, JournalSpares* spares, bool exchange) {
  const std::string path = PathOf(tempData, spoolName);
  std::string name = spares ? spares->Take() : std::string(1, '.');
  if (!spares) name.append(JournalName(spoolName)).append(kTmp);
  const std::string temp = tempData + "/" + name;
  if (!WriteTemporary(temp, journal)) {
    const int err = errno;
    ::unlink(temp.c_str());
    errno = err;
    return false;
  }
  // The old journal goes to the spare's name in the same step, so no file is freed.
  if (spares && exchange &&
      ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) == 0) {
    struct stat st {};
    if (::lstat(temp.c_str(), &st) == 0 && S_ISREG(st.st_mode))
      spares->Keep(name);
    else
      ::unlink(temp.c_str());  // what stood under the journal's name was no journal
    return true;
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    errno = err;
    return false;
  }
  return true;
}

}  // namespace

bool WriteJournal(const std::string& tempData, const std::string& spoolName,
                  const FilingJournal& journal, JournalSpares* spares) {
  return ReplaceJournal(tempData, spoolName, journal, spares, true);
}

bool CreateJournal(const std::string& tempData, const std::string& spoolName,
                   const FilingJournal& journal, JournalSpares* spares) {
  if (spares) return ReplaceJournal(tempData, spoolName, journal, spares, false);
  const std::string path = PathOf(tempData, spoolName);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    // What is there under its name is no journal: it is replaced.
    return errno == EEXIST && WriteJournal(tempData, spoolName, journal);
  }
  if (WriteAndClose(fd, JournalText(journal))) return true;
  const int err = errno;
  ::unlink(path.c_str());
  errno = err;
  return false;
}

std::optional<FilingJournal> ReadJournal(const std::string& tempData,
                                         const std::string& spoolName) {
  const std::string path = PathOf(tempData, spoolName);
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  std::string text;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
      static_cast<uint64_t>(st.st_size) <= kLargestJournal) {
    text.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (done < text.size()) {
      const ssize_t n =
          ::pread(fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    text.resize(done);
  }
  ::close(fd);
  return ParseJournal(text);
}

void RemoveJournal(const std::string& tempData, const std::string& spoolName,
                   JournalSpares* spares) {
  const std::string path = PathOf(tempData, spoolName);
  const std::string room = spares ? spares->Room() : std::string();
  if (!room.empty()) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return;  // none there
    if (S_ISREG(st.st_mode) && ::rename(path.c_str(), (tempData + "/" + room).c_str()) == 0) {
      spares->Keep(room);
      return;
    }
  }
  ::unlink(path.c_str());
}

}  // namespace sn::manager
