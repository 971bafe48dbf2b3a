/*
 * Builds the fixed-size event file in memory and writes it under a name that must not exist yet.
 * WriteCtiEventFile checks the kind and the name before it touches the folder, gets the content
 * from CtiEventFileBytes, and removes the file again if it cannot be written whole. The suffix
 * counter is the only state kept between calls.
 */
#include "tools/cti_event_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "common/text/text_codec.h"

namespace sn::tools {
namespace {

constexpr size_t kFieldWidth = 50;

std::string UniqueSuffix() {
  static std::atomic<unsigned> counter{0};
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  // The process id separates programs that read the same clock value, and the counter separates
  // calls within one process.
  return std::to_string(ns) + "_" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
}

}  // namespace

bool IsCtiEventKind(const std::string& kind) {
  return kind == "cal" || kind == "del" || kind == "changedat" || kind == "sta";
}

std::string CtiEventFileBytes(const std::array<std::string, 4>& fields) {
  std::string bytes;
  for (const auto& field : fields) {
    // Converted before the resize so that the width counts 1251 bytes: "CO12" gets 46 blanks, and
    // a longer text loses what is past 50.
    std::string text = Utf8ToCp1251(field);
    text.resize(kFieldWidth, ' ');
    bytes += text;
  }
  return bytes;
}

std::optional<std::string> WriteCtiEventFile(const std::string& folder, const std::string& kind,
                                             const std::array<std::string, 4>& fields,
                                             const std::string& suffix, std::string* error) {
  if (!IsCtiEventKind(kind)) {
    *error = "unknown event kind \"" + kind + "\" (cal, del, changedat or sta)";
    return std::nullopt;
  }
  const std::string name = kind + (suffix.empty() ? UniqueSuffix() : suffix);
  if (name.find('/') != std::string::npos) {
    *error = "the name must not hold \"/\"";
    return std::nullopt;
  }
  const std::string path = folder + "/" + name;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    *error = path + ": " + std::strerror(errno);
    return std::nullopt;
  }
  const std::string bytes = CtiEventFileBytes(fields);
  size_t done = 0;
  // write may take only part of the bytes, so the loop goes on from done.
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  const bool whole = done == bytes.size();
  // The reason is taken before close, which may change errno.
  if (!whole) *error = path + ": " + std::strerror(errno);
  ::close(fd);
  // Removing the partial file also frees the name for another try.
  if (!whole) {
    ::unlink(path.c_str());
    return std::nullopt;
  }
  return path;
}

}  // namespace sn::tools
