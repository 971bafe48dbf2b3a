#include "service/spool_sweep.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include "common/recording/spool_header.h"
#include "common/recording/spool_name.h"
#include "common/settings/device_table.h"
#include "service/hand_over.h"

namespace sn::service {
namespace {

// Names of 4 characters or fewer are not the service's to remove.
constexpr size_t kShortestSwept = 5;

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The family of a spool recording's name; nullopt for any other name.
std::optional<Family> RecordingFamily(const std::string& name) {
  if (!EndsWith(name, ".wav") || !StartOfName(name)) return std::nullopt;
  const std::optional<std::string> serial = SerialFieldOfName(name);
  if (!serial || !IsValidSerial(*serial)) return std::nullopt;
  return FamilyOfSerial(*serial);
}

bool IsRegularEntry(int folderFd, const char* name) {
  struct stat st {};
  return ::fstatat(folderFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
}

bool WriteAll(int fd, const std::string& bytes, off_t at) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n =
        ::pwrite(fd, bytes.data() + done, bytes.size() - done, at + static_cast<off_t>(done));
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

std::vector<std::string> ListEntries(int folderFd) {
  std::vector<std::string> names;
  const int dupFd = ::dup(folderFd);
  if (dupFd < 0) return names;
  DIR* dir = ::fdopendir(dupFd);
  if (dir == nullptr) {
    ::close(dupFd);
    return names;
  }
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  return names;
}

template <class Fileable>
bool AnyFinishedRecording(const std::string& spoolFolder, Fileable&& fileable) {
  const int folderFd = ::open(spoolFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd < 0) return false;
  bool found = false;
  for (const std::string& name : ListEntries(folderFd)) {
    // A journal stands for a recording the manager is filing, also one stored in parts; the
    // manager goes on with it without the device table.
    const bool filing = SpoolNameOfJournal(name).has_value();
    if ((filing || (name[0] == kStateFinished && RecordingFamily(name))) &&
        IsRegularEntry(folderFd, name.c_str()) && (filing || fileable(name))) {
      found = true;
      break;
    }
  }
  ::close(folderFd);
  return found;
}

}  // namespace

bool FinalizeHeader(int folderFd, const std::string& name) {
  const std::optional<Family> family = RecordingFamily(name);
  if (!family) return false;
  const int fd = ::openat(folderFd, name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (ok) {
    const uint64_t header = SpoolHeaderLength(*family);
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    uint64_t audio = size > header ? size - header : 0;
    // A frame torn by the end of the last run is not audio: A-law pairs stay whole.
    if (*family != Family::kVB) audio -= audio % 2;
    ok = WriteAll(fd, SpoolHeader(*family, static_cast<uint32_t>(audio)), 0);
    if (ok && size > header + audio) ok = ::ftruncate(fd, static_cast<off_t>(header + audio)) == 0;
  }
  ok = ::close(fd) == 0 && ok;
  return ok;
}

SpoolSweep SweepSpool(const std::string& spoolFolder) {
  SpoolSweep sweep;
  const int folderFd = ::open(spoolFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd < 0) return sweep;
  for (const std::string& name : ListEntries(folderFd)) {
    if (name.size() < kShortestSwept || !IsRegularEntry(folderFd, name.c_str())) continue;
    const bool recording = RecordingFamily(name).has_value();
    // Finished recordings, the manager's parts and its filing journals wait for the manager.
    if ((recording && (name[0] == kStateFinished || name[0] == kStatePart)) ||
        SpoolNameOfJournal(name)) {
      sweep.kept.push_back(name);
      continue;
    }
    if (recording && name[0] == kStateRecording) {
      std::string finalName;
      if (FinalizeHeader(folderFd, name) &&
          RenameToFinished(spoolFolder, name, &finalName) == RenameOutcome::kDone)
        sweep.finalized.push_back(finalName);
      else
        sweep.failed.push_back(name);
      continue;
    }
    if (::unlinkat(folderFd, name.c_str(), 0) == 0)
      sweep.deleted.push_back(name);
    else
      sweep.failed.push_back(name);
  }
  ::close(folderFd);
  return sweep;
}

bool SpoolHasFinishedRecordings(const std::string& spoolFolder) {
  return AnyFinishedRecording(spoolFolder, [](const std::string&) { return true; });
}

bool SpoolHasRecordingsToFile(const std::string& spoolFolder, const std::string& managerDir) {
  return AnyFinishedRecording(spoolFolder, [&](const std::string& name) {
    const std::string serial = *SerialFieldOfName(name);
    const DeviceTable table(managerDir, *FamilyOfSerial(serial));
    return table.FindSlotOf(serial).has_value() || ::access(table.path().c_str(), R_OK) != 0;
  });
}

}  // namespace sn::service
