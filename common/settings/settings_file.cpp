#include "common/settings/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/audio/codec_enumeration.h"
#include "common/settings/settings_scrambler.h"
#include "common/system/atomic_file.h"
#include "common/text/text_codec.h"
#include "platform/folder_entries.h"

namespace sn {
namespace {

// A file larger than this is not a settings file (the real one is a few kilobytes).
constexpr size_t kMaxSettingsFileSize = 16 * 1024 * 1024;
// The least a user takes in the file: four empty texts and four flags.
constexpr size_t kMinUserBytes = 4 * 4 + 4;

class Cursor {
 public:
  explicit Cursor(std::string_view bytes) : bytes_(bytes) {}

  size_t remaining() const { return bytes_.size() - at_; }
  size_t offset() const { return at_; }

  int32_t Int(const char* field) {
    Need(4, field);
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(bytes_[at_ + i]);
    at_ += 4;
    return static_cast<int32_t>(v);
  }

  uint8_t Byte(const char* field) {
    Need(1, field);
    return static_cast<uint8_t>(bytes_[at_++]);
  }

  // A count of items each taking at least `unit` bytes.
  size_t Count(const char* field, size_t unit) {
    const size_t at = at_;
    const int32_t n = Int(field);
    if (n < 0 || static_cast<size_t>(n) > remaining() / unit)
      Fail(at, std::string("число в поле ") + field + " (" + std::to_string(n) +
                   ") не помещается в остаток файла");
    return static_cast<size_t>(n);
  }

  std::string_view Take(size_t n, const char* field) {
    Need(n, field);
    std::string_view v = bytes_.substr(at_, n);
    at_ += n;
    return v;
  }

  std::string Text(const char* field) {
    const size_t n = Count(field, 1);
    std::string raw(Take(n, field));
    ScrambleSettingsText(raw.data(), static_cast<ptrdiff_t>(raw.size()));
    // A text ends at its first zero byte, as every reader of the file takes it.
    const size_t zero = raw.find('\0');
    if (zero != std::string::npos) raw.resize(zero);
    return Cp1251ToUtf8(raw);
  }

  StoredAudioFormat Format(const char* field) {
    const size_t at = at_;
    const int32_t x = Int(field);
    if (x < 0 || static_cast<size_t>(x) > remaining() ||
        remaining() - static_cast<size_t>(x) < kAudioFormatRecordSize)
      Fail(at, std::string("длина формата ") + field + " (" + std::to_string(x) +
                   ") не помещается в остаток файла");
    return *ParseStoredAudioFormat(Take(kAudioFormatRecordSize + static_cast<size_t>(x), field));
  }

 private:
  void Need(size_t n, const char* field) {
    if (remaining() < n) Fail(at_, std::string("файл обрывается в поле ") + field);
  }

  [[noreturn]] void Fail(size_t at, const std::string& what) {
    throw std::runtime_error(what + " (смещение " + std::to_string(at) + ")");
  }

  std::string_view bytes_;
  size_t at_ = 0;
};

void PutInt(std::string& out, int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
}

void PutText(std::string& out, const std::string& text) {
  std::string bytes = Utf8ToCp1251(text);
  PutInt(out, static_cast<int32_t>(bytes.size()));
  ScrambleSettingsText(bytes.data(), static_cast<ptrdiff_t>(bytes.size()));
  out += bytes;
}

void PutFlag(std::string& out, bool flag) {
  out.push_back(flag ? 1 : 0);
}

void PutFormat(std::string& out, CodecList list, const std::optional<StoredAudioFormat>& held) {
  const StoredAudioFormat f = held ? *held : NativeFormat(list);
  const bool native = IsNativeFormat(list, f.record);
  PutInt(out, native ? 0 : static_cast<int32_t>(f.extra.size()));
  out += native ? AudioFormatRecordBytes(f.record) : StoredAudioFormatBytes(f);
}

const char* FormatName(CodecList list) {
  return list == CodecList::kList1 ? "fmt1" : "fmt2";
}

}  // namespace

std::string StoredAudioFormatBytes(const StoredAudioFormat& format) {
  return AudioFormatRecordBytes(format.record) + format.extra;
}

std::optional<StoredAudioFormat> ParseStoredAudioFormat(std::string_view bytes) {
  if (bytes.size() < kAudioFormatRecordSize) return std::nullopt;
  return StoredAudioFormat{ParseAudioFormatRecord(bytes),
                           std::string(bytes.substr(kAudioFormatRecordSize))};
}

bool ParseSettings(std::string_view bytes, SettingsData& out, std::string& error) {
  try {
    Cursor c(bytes);
    SettingsData s;
    s.users.resize(c.Count("nUsers", kMinUserBytes));
    for (auto& u : s.users) {
      u.name = c.Text("name");
      u.password = c.Text("password");
      u.allowedLines = c.Text("allowedLines");
      u.description = c.Text("description");
      u.active = c.Byte("active") != 0;
      u.online = c.Byte("online") != 0;
      u.settings = c.Byte("settings") != 0;
      u.deleteRecords = c.Byte("delete") != 0;
    }
    GeneralSettings& g = s.general;
    g.recFolder = c.Text("recFolder");
    g.minLen = c.Int("minLen");
    g.numberMode = c.Int("numberMode");
    g.tariffFolder = c.Text("tariffFolder");
    g.recFilter = c.Int("recFilter");
    g.excludeList = c.Text("excludeList");
    g.includeList = c.Text("includeList");
    s.fmt1 = c.Format("fmt1");
    s.fmt2 = c.Format("fmt2");
    g.keepDays = c.Int("keepDays");
    g.sizeLimit = c.Int("sizeLimit");
    g.splitTransfers = c.Byte("splitTransfers") != 0;
    g.hiddenNumbers = c.Text("hiddenNumbers");
    g.logging = c.Byte("logging") != 0;
    g.useDb = c.Byte("useDb") != 0;
    g.dbFolder = c.Text("dbFolder");
    if (c.remaining() != 0)
      throw std::runtime_error(std::to_string(c.remaining()) +
                               " лишних байт после последнего поля (смещение " +
                               std::to_string(c.offset()) + ")");
    out = std::move(s);
    return true;
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
}

std::string SerializeSettings(const SettingsData& s) {
  std::string out;
  PutInt(out, static_cast<int32_t>(s.users.size()));
  for (const auto& u : s.users) {
    PutText(out, u.name);
    PutText(out, u.password);
    PutText(out, u.allowedLines);
    PutText(out, u.description);
    PutFlag(out, u.active);
    PutFlag(out, u.online);
    PutFlag(out, u.settings);
    PutFlag(out, u.deleteRecords);
  }
  const GeneralSettings& g = s.general;
  PutText(out, g.recFolder);
  PutInt(out, g.minLen);
  PutInt(out, g.numberMode);
  PutText(out, g.tariffFolder);
  PutInt(out, g.recFilter);
  PutText(out, g.excludeList);
  PutText(out, g.includeList);
  PutFormat(out, CodecList::kList1, s.fmt1);
  PutFormat(out, CodecList::kList2, s.fmt2);
  PutInt(out, g.keepDays);
  PutInt(out, g.sizeLimit);
  PutFlag(out, g.splitTransfers);
  PutText(out, g.hiddenNumbers);
  PutFlag(out, g.logging);
  PutFlag(out, g.useDb);
  PutText(out, g.dbFolder);
  return out;
}

SettingsResult ReadSettingsFile(const std::string& path, SettingsData& out, std::string& error) {
  // Without waiting for a writer, should a pipe stand under the file's name.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) {
      error = "нет файла " + path;
      return SettingsResult::kMissing;
    }
    error = "не открывается " + path + ": " + std::strerror(errno);
    return SettingsResult::kFailed;
  }
  if (!IsRegularFile(fd)) {
    ::close(fd);
    error = "ошибка чтения " + path + ": не обычный файл";
    return SettingsResult::kFailed;
  }
  std::string bytes;
  char chunk[65536];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      error = "ошибка чтения " + path;
      return SettingsResult::kFailed;
    }
    if (n == 0) break;
    bytes.append(chunk, static_cast<size_t>(n));
    if (bytes.size() > kMaxSettingsFileSize) {
      ::close(fd);
      error = "файл " + path + " больше " + std::to_string(kMaxSettingsFileSize) + " байт";
      return SettingsResult::kDamaged;
    }
  }
  ::close(fd);
  if (!ParseSettings(bytes, out, error)) return SettingsResult::kDamaged;
  return SettingsResult::kOk;
}

bool RewriteSettingsFile(const std::string& path, const SettingsData& settings,
                         std::string& error) {
  AtomicWriteOptions write;
  struct stat st {};
  write.mode = ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0600;
  return WriteFileAtomically(path, SerializeSettings(settings), write, error);
}

SettingsFile::SettingsFile(std::string path, PasswordHashLimits limits, const TextLog* log)
    : path_(std::move(path)), limits_(limits), log_(log) {}

void SettingsFile::Log(const std::string& message) const {
  if (log_ != nullptr) log_->Write(message);
}

SettingsResult SettingsFile::Load(SettingsData& settings) {
  SettingsData read;
  const SettingsResult r = ReadSettingsFile(path_, read, lastError_);
  if (r != SettingsResult::kOk) {
    Log(r == SettingsResult::kDamaged
            ? "Файл настроек \"data\" повреждён, настройки не изменены: " + lastError_
            : "Файл настроек \"data\" не прочитан: " + lastError_);
    return r;
  }
  lastError_.clear();
  settings = std::move(read);
  lastFmt1_ = settings.fmt1;
  lastFmt2_ = settings.fmt2;
  return SettingsResult::kOk;
}

SettingsResult SettingsFile::Save(SettingsData& settings) {
  SettingsData out = settings;
  try {
    for (auto& u : out.users)
      if (!IsPasswordHash(u.password)) u.password = HashPassword(u.password, limits_);
  } catch (const std::exception& e) {
    lastError_ = e.what();
    Log("Файл настроек \"data\" не записан: " + lastError_);
    return SettingsResult::kFailed;
  }

  const auto resolve = [&](CodecList list, std::optional<StoredAudioFormat>& held,
                           const std::optional<StoredAudioFormat>& previous) {
    if (!held) {
      held = previous ? *previous : NativeFormat(list);
      return;
    }
    if (IsNativeFormat(list, held->record)) {
      held->extra.clear();
      // X is 0 for a native format, so the record claims no extra bytes either, whatever a
      // converted format held before left in it.
      held->record.cbSize = 0;
      return;
    }
    if (const AudioFormatEntry* match = MatchCodecFormat(list, held->record)) {
      held = match->format;
      return;
    }
    const AudioFormatRecord& r = held->record;
    Log(std::string("Формат записи ") + FormatName(list) + " (тег " + std::to_string(r.formatTag) +
        ", " + std::to_string(r.avgBytesPerSec) + " байт/с, каналов " + std::to_string(r.channels) +
        ") не поддерживается, оставлен прежний");
    held = previous ? *previous : NativeFormat(list);
  };
  resolve(CodecList::kList1, out.fmt1, lastFmt1_);
  resolve(CodecList::kList2, out.fmt2, lastFmt2_);

  AtomicWriteOptions options;
  options.mode = 0600;
  options.beforeRename = beforeRename_;
  if (!WriteFileAtomically(path_, SerializeSettings(out), options, lastError_)) {
    Log("Файл настроек \"data\" не записан: " + lastError_);
    return SettingsResult::kFailed;
  }
  lastError_.clear();
  lastFmt1_ = out.fmt1;
  lastFmt2_ = out.fmt2;
  settings = std::move(out);
  return SettingsResult::kOk;
}

}  // namespace sn
