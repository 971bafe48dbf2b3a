#include "manager/transfer_split.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/recording/spool_header.h"
#include "common/recording/spool_name.h"

namespace sn::manager {
namespace {

using std::chrono::milliseconds;

constexpr size_t kSerialAt = 21;     // 0-based start of the serial in a spool name
constexpr size_t kFamilyLetter = 8;  // within the serial
constexpr size_t kNameTailAt = 20;   // the blank before the serial, then the rest of the name
constexpr size_t kCopyBlock = 64 * 1024;

int ByteRate(bool vbFamily) {
  return vbFamily ? 8000 : 16000;
}

void PutLe(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

bool FamilyIsVb(const std::string& spoolName, bool fallback) {
  if (spoolName.size() <= kSerialAt + kFamilyLetter) return fallback;
  return spoolName[kSerialAt + kFamilyLetter] == 'B';
}

std::string ErrorText(int error) {
  return std::strerror(error);
}

bool WriteAll(int fd, const char* data, size_t length) {
  while (length > 0) {
    const ssize_t n = ::write(fd, data, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    length -= static_cast<size_t>(n);
  }
  return true;
}

// Copies `length` bytes at `offset` of `from` to the end of `to`; errno tells what failed, and
// a spool file that ends too soon counts as EIO.
bool CopyRange(int from, uint64_t offset, uint64_t length, int to) {
  std::vector<char> block(static_cast<size_t>(std::min<uint64_t>(length, kCopyBlock)));
  while (length > 0) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(length, block.size()));
    const ssize_t n = ::pread(from, block.data(), want, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      errno = EIO;
      return false;
    }
    if (!WriteAll(to, block.data(), static_cast<size_t>(n))) return false;
    offset += static_cast<uint64_t>(n);
    length -= static_cast<uint64_t>(n);
  }
  return true;
}

// Creates the part under its own name or, when that is taken, the next free second; never
// replaces a file. The name taken is left in `name`; -1 with errno when none could be made.
int CreatePart(const std::string& folder, std::string& name) {
  for (int step = 0; step <= kMaxPartNameSteps; ++step) {
    const std::string path = folder + "/" + name;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0 || errno != EEXIST) return fd;
    const auto next = NameWithNextSecond(name);
    if (!next) break;
    name = *next;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

std::vector<TransferLeg> TransferLegs(const std::string& spoolName, uint64_t size,
                                      const std::vector<Clock::WallTime>& stamps, bool vbFamily) {
  const auto start = StartOfName(spoolName);
  if (!start || stamps.empty()) return {};
  const uint64_t header = vbFamily ? kPcmHeaderLength : kAlawHeaderLength;
  const uint64_t rate = static_cast<uint64_t>(ByteRate(vbFamily));
  const uint64_t audio = size > header ? size - header : 0;
  const auto startTime = FromLocal(*start);
  const int64_t audioMs = static_cast<int64_t>(audio * 1000 / rate);

  std::vector<TransferLeg> legs;
  int64_t legStartMs = 0;  // of the current leg, from the start of the recording
  uint64_t offset = header;
  for (size_t i = 0; i < stamps.size(); ++i) {
    TransferLeg leg;
    leg.start = i == 0 ? *start
                       : ToLocal(std::chrono::floor<std::chrono::seconds>(
                             startTime + milliseconds(legStartMs)));
    leg.offset = offset;
    int64_t endMs = audioMs;
    if (i + 1 == stamps.size()) {
      leg.length = size > offset ? size - offset : 0;
    } else {
      const int64_t stampMs = std::chrono::floor<milliseconds>(stamps[i] - startTime).count();
      endMs = std::clamp<int64_t>(stampMs, legStartMs, audioMs);
      const uint64_t seconds = static_cast<uint64_t>((endMs - legStartMs) / 1000);
      leg.length = seconds * rate;
    }
    legs.push_back(leg);
    legStartMs = endMs;
    offset += leg.length;
  }
  return legs;
}

std::string PartHeader(bool vbFamily, uint32_t dataSize) {
  std::string h = "RIFF";
  PutLe(h, dataSize + 36, 4);
  h += "WAVEfmt ";
  PutLe(h, 16, 4);
  PutLe(h, vbFamily ? 1 : 6, 2);    // PCM / A-law
  PutLe(h, vbFamily ? 1 : 2, 2);    // channels
  PutLe(h, 8000, 4);                // samples per second
  PutLe(h, ByteRate(vbFamily), 4);  // bytes per second
  PutLe(h, vbFamily ? 1 : 2, 2);    // block align
  PutLe(h, 8, 2);                   // bits per sample
  h += "data";
  PutLe(h, dataSize, 4);
  return h;
}

std::string PartName(const std::string& spoolName, const LocalDateTime& start) {
  const std::string tail = spoolName.size() > kNameTailAt ? spoolName.substr(kNameTailAt) : "";
  return std::string(1, kStatePart) + StartText(start) + tail;
}

std::vector<SpoolPart> SpoolTransferSplitter::WriteParts(const std::string& spoolName,
                                                         uint64_t size,
                                                         const std::vector<Clock::WallTime>& stamps,
                                                         bool vbFamily) {
  std::vector<SpoolPart> parts = WritePartFiles(spoolName, size, stamps, vbFamily);
  if (parts.empty()) return parts;
  // The recording now lives in its parts; the spool file goes (a file already gone is fine).
  const std::string folder = managerDir_ + "/TempData";
  if (::unlink((folder + "/" + spoolName).c_str()) != 0 && errno != ENOENT) {
    const std::string error = ErrorText(errno);
    for (const auto& p : parts) ::unlink((folder + "/" + p.name).c_str());
    log_.Write(" Ошибка разделения записи " + spoolName + ": не удаляется (" + error +
               "); запись сохраняется целиком");
    return {};
  }
  return parts;
}

std::vector<SpoolPart> SpoolTransferSplitter::WritePartFiles(
    const std::string& spoolName, uint64_t size, const std::vector<Clock::WallTime>& stamps,
    bool vbFamily) {
  if (stamps.size() < 2) return {};
  const bool vb = FamilyIsVb(spoolName, vbFamily);
  const auto legs = TransferLegs(spoolName, size, stamps, vb);
  if (legs.empty()) {
    log_.Write(" Запись " + spoolName + " не разделена: в имени нет времени начала");
    return {};
  }
  const std::string folder = managerDir_ + "/TempData";
  const std::string spoolPath = folder + "/" + spoolName;

  std::vector<SpoolPart> parts;
  // Takes back what was written, so that the recording is filed whole instead.
  auto giveUp = [&](const std::string& what) {
    for (const auto& p : parts) ::unlink((folder + "/" + p.name).c_str());
    log_.Write(" Ошибка разделения записи " + spoolName + ": " + what +
               "; запись сохраняется целиком");
    return std::vector<SpoolPart>{};
  };

  const int spool = ::open(spoolPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (spool < 0) return giveUp("не открывается (" + ErrorText(errno) + ")");
  for (size_t i = 0; i < legs.size(); ++i) {
    const TransferLeg& leg = legs[i];
    std::string name = i == 0 ? WithState(spoolName, kStatePart) : PartName(spoolName, leg.start);
    const int fd = CreatePart(folder, name);
    if (fd < 0) {
      const std::string error = ErrorText(errno);
      ::close(spool);
      return giveUp("часть " + name + " не создаётся (" + error + ")");
    }
    // The part is counted before it is filled, so that a failure below removes it too.
    parts.push_back({name, kPartHeaderLength + leg.length});
    const std::string header = PartHeader(vb, static_cast<uint32_t>(leg.length));
    const bool written = WriteAll(fd, header.data(), header.size()) &&
                         CopyRange(spool, leg.offset, leg.length, fd) && ::fsync(fd) == 0;
    const std::string error = written ? std::string() : ErrorText(errno);
    if (::close(fd) != 0 && written) {
      ::close(spool);
      return giveUp("часть " + name + " не записана (" + ErrorText(errno) + ")");
    }
    if (!written) {
      ::close(spool);
      return giveUp("часть " + name + " не записана (" + error + ")");
    }
  }
  ::close(spool);
  return parts;
}

std::vector<CallLeg> SpoolTransferSplitter::SplitOffsets(const std::string& spoolName,
                                                         uint64_t size,
                                                         const std::vector<Clock::WallTime>& stamps,
                                                         bool vbFamily) {
  std::vector<CallLeg> out;
  for (const auto& leg : TransferLegs(spoolName, size, stamps, vbFamily))
    out.push_back(
        {DateText(leg.start) + " " + TimeText(leg.start), kPartHeaderLength + leg.length});
  return out;
}

}  // namespace sn::manager
