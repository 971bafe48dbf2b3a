#include "service/spool_recorder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <set>

#include "common/recording/spool_header.h"
#include "common/recording/spool_name.h"
#include "common/text/date_time_text.h"
#include "service/hand_over.h"

namespace sn::service {
namespace {

// Each recording of a line in one second takes the next free second of the name.
constexpr int kMaxNameSteps = 3600;
// The disconnect clean-up retries the device table this often, 10 ms apart.
constexpr int kTableAttempts = 20;

size_t RingLength(Family family) {
  return family == Family::kVB ? 32000 : 64000;
}
size_t BytesPerFrame(Family family) {
  return family == Family::kVB ? 1 : 2;
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// Writes as much as it can; returns the bytes written (less than size after a fault, whose
// errno goes to *error).
size_t PwriteSome(int fd, const uint8_t* data, size_t size, off_t at, int* error) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pwrite(fd, data + done, size - done, at + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *error = n < 0 ? errno : EIO;
      break;
    }
    done += static_cast<size_t>(n);
  }
  return done;
}

bool PwriteAll(int fd, const std::string& bytes, off_t at, int* error) {
  return PwriteSome(fd, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), at, error) ==
         bytes.size();
}

// A full or read-only spool disk (or a quota): a fault that repeats every second on every
// line until it is mended, so it is told once per line and episode; nullptr for other faults.
const char* DiskFault(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
      return "Нет места на диске, звук линии не записывается: ";
    case EROFS:
      return "Диск только для чтения, звук линии не записывается: ";
    default:
      return nullptr;
  }
}

std::string BaseName(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

SpoolRecorder::SpoolRecorder(Context context)
    : context_(std::move(context)),
      channels_(static_cast<size_t>(InfoOf(context_.family).lines)),
      bytesPerFrame_(BytesPerFrame(context_.family)),
      handOver_(std::make_unique<HandOver>(*context_.clock, context_.log, context_.serial)) {
  // The rings live as long as the reader, never allocated per call.
  for (RecordingChannel& ch : channels_) ch.ring.assign(RingLength(context_.family), 0);
}

SpoolRecorder::~SpoolRecorder() = default;

std::string SpoolRecorder::SpoolFolder() const {
  return context_.managerDir + "/TempData";
}

void SpoolRecorder::Log(const std::string& message) const {
  context_.log.Write(context_.serial, message);
}

void SpoolRecorder::StartRecording(int line) {
  RecordingChannel& ch = channels_.at(static_cast<size_t>(line - 1));
  if (ch.recording) StopRecording(line);  // never leave an open file behind

  const Family family = context_.family;
  const std::string folder = SpoolFolder();
  const LocalDateTime now = ToLocal(context_.clock->Now());
  std::string startText;
  std::string path;
  int fd = -1;
  // Another start of the line in the same second goes on after the names found taken before,
  // so a line switched on and off many times a second never probes them again (a full hour
  // of taken names would cost every start thousands of probes).
  const std::string nowText = StartText(now);
  const int firstStep = ch.nameSearchSecond == nowText ? ch.nameSearchNext : 0;
  // The previous recording of this line may still carry the same name, as "3" waiting for its
  // hand-over or as "0" waiting for the manager: take the next second that is free in both.
  int step = firstStep;
  auto nameAt = [&](int at) {
    startText = StartText(AddSeconds(now, at));
    const std::string name =
        RecordingFileName(kStateRecording, startText, context_.serial, family, line);
    path = folder + "/" + name;
    return name;
  };
  if (firstStep >= kMaxNameSteps) nameAt(kMaxNameSteps - 1);  // named in the message only
  for (; step < kMaxNameSteps; ++step) {
    const std::string name = nameAt(step);
    const std::string finished = folder + "/" + WithState(name, kStateFinished);
    if (Exists(finished)) continue;
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
    if (fd < 0) continue;
    // The hand-over may have renamed the previous file between the check and the create:
    // then the "0" name is there now, and this name is given up for the next second.
    if (!Exists(finished)) break;
    ::close(fd);
    ::unlink(path.c_str());
    fd = -1;
  }
  const bool namesUsedUp = step >= kMaxNameSteps;
  ch.nameSearchSecond = nowText;
  ch.nameSearchNext = fd >= 0 ? step + 1 : step;  // a failed create tries its name again

  ch.filePath = path;
  ch.startText = startText;
  ch.recording = true;  // also without a file: later flushes and the stop report it
  ch.hasFile = fd >= 0;
  ch.dataBytes = 0;
  ch.unflushed = 0;
  int error = namesUsedUp ? EEXIST : errno;
  if (fd < 0) {
    Fault(ch, error, "Ошибка начала записи файла ", true);
    return;
  }
  const std::string header =
      family == Family::kVB
          ? PcmMonoHeader(vbRiffSize_, vbDataSize_)
          : AlawStereoHeader(kAlawNewFileDataSize + kAlawRiffExtra, kAlawNewFileDataSize);
  if (!PwriteAll(fd, header, 0, &error))
    Fault(ch, error, "Ошибка дескриптора начала записи файла ", family == Family::kVC);
  ::close(fd);
}

void SpoolRecorder::FlushRecordings(int first, int count) {
  // Every line of the group is written whatever happened to the one before it.
  for (int line = first; line < first + count; ++line) {
    RecordingChannel& ch = channels_.at(static_cast<size_t>(line - 1));
    if (ch.recording) WriteRecording(ch, "Ошибка записи файла ");
  }
  for (int line = first; line < first + count; ++line)
    channels_.at(static_cast<size_t>(line - 1)).unflushed = 0;
}

void SpoolRecorder::StopRecording(int line) {
  RecordingChannel& ch = channels_.at(static_cast<size_t>(line - 1));
  if (!ch.recording) return;
  WriteRecording(ch, "Ошибка конца записи файла ");
  if (ch.hasFile) handOver_->Submit(SpoolFolder(), BaseName(ch.filePath));
  ch.recording = false;
  ch.hasFile = false;
  ch.unflushed = 0;
  ch.dataBytes = 0;
}

void SpoolRecorder::StopAll() {
  for (int line = 1; line <= static_cast<int>(channels_.size()); ++line) StopRecording(line);
}

bool SpoolRecorder::WriteRecording(RecordingChannel& ch, const char* openFailure) {
  const Family family = context_.family;
  // When every name was taken, the last one tried is another recording's: never write to it.
  if (!ch.hasFile) {
    Fault(ch, ENOENT, openFailure, true);
    return false;
  }
  const int fd = ::open(ch.filePath.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    Fault(ch, errno, openFailure, true);
    return false;
  }
  int error = 0;
  const size_t headerLength = SpoolHeaderLength(family);
  struct stat st {};
  const off_t size = ::fstat(fd, &st) == 0 ? st.st_size : 0;
  const off_t audioStart = static_cast<off_t>(headerLength);
  const off_t end = std::max(size, audioStart);

  // Audio first, then a header that tells what the file really holds, so a fault on either
  // write never leaves a header promising bytes that are not there. A ring overrun keeps
  // only the newest ring's worth, in time order.
  const size_t length = ch.ring.size();
  const size_t u = std::min(ch.unflushed, length);
  const size_t p = ch.writePos;
  bool fault = false;
  size_t written = 0;
  if (p >= u) {
    written = PwriteSome(fd, ch.ring.data() + (p - u), u, end, &error);
    fault = written != u;
  } else {
    const size_t tail = u - p;  // the old end of the ring comes first
    written = PwriteSome(fd, ch.ring.data() + (length - tail), tail, end, &error);
    if (written == tail) {
      const size_t head =
          PwriteSome(fd, ch.ring.data(), p, end + static_cast<off_t>(written), &error);
      written += head;
      fault = head != p;
    } else {
      fault = true;
    }
  }

  const uint64_t audioBytes = static_cast<uint64_t>(end - audioStart) + written;
  const auto dataSize = static_cast<uint32_t>(audioBytes);  // the low 32 bits
  const uint32_t riffSize = dataSize + SpoolRiffExtra(family);
  if (PwriteAll(fd, SpoolHeader(family, riffSize, dataSize), 0, &error)) {
    if (family == Family::kVB) {
      vbRiffSize_ = riffSize;
      vbDataSize_ = dataSize;
    }
  } else {
    fault = true;
  }
  ::close(fd);
  if (fault)
    Fault(ch, error, "Ошибка дескриптора записи файла ", family == Family::kVC);
  else
    Written(ch);
  return !fault;
}

void SpoolRecorder::Fault(RecordingChannel& ch, int error, const char* message, bool logged) {
  const char* diskFault = DiskFault(error);
  if (diskFault == nullptr) {
    if (logged) Log(message + ch.filePath);
    return;
  }
  if (ch.noSpace) return;
  ch.noSpace = true;
  Log(diskFault + ch.filePath);
}

void SpoolRecorder::Written(RecordingChannel& ch) {
  if (!ch.noSpace) return;
  ch.noSpace = false;
  Log("Запись файла возобновлена: " + ch.filePath);
}

void SpoolRecorder::ReleaseDeviceFiles(int slotIndex) {
  DeviceTable(context_.managerDir, context_.family, kTableAttempts, *context_.clock)
      .Write(slotIndex, slot::kConnected, "-");

  // The device's open recordings are finished properly: what is in the rings is written,
  // the header made final, and the file handed over like any ended call.
  std::set<std::string> handedOver;
  for (int line = 1; line <= static_cast<int>(channels_.size()); ++line) {
    RecordingChannel& ch = channels_.at(static_cast<size_t>(line - 1));
    if (!ch.recording) continue;
    if (ch.hasFile) handedOver.insert(BaseName(ch.filePath));
    StopRecording(line);
  }

  // Growing files of this serial left by an earlier reader are handed over too; files already
  // handed over ("0") and the manager's parts ("1") are not the service's to rename.
  const std::string folder = SpoolFolder();
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.empty() || name[0] != kStateRecording) continue;
    const auto serialField = SerialFieldOfName(name);
    if (!serialField || *serialField != context_.serial) continue;
    // The serial must end where the field does: "ZOVRAK_VA1000011" is another device.
    if (name.compare(*SerialFieldPosition(name) + slot::kSerialWidth, 3, " - ") != 0) continue;
    if (handedOver.count(name) != 0) continue;
    handOver_->Submit(folder, name);
  }
}

void SpoolRecorder::WaitForHandOvers() {
  handOver_->WaitIdle();
}

}  // namespace sn::service
