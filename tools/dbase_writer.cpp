/*
 * Creates dBase III tables, appends records and reads the record count through plain file offsets.
 * AppendDbaseRecord takes the layout from the file's own header, read by ReadHeader, so it is not
 * tied to the columns in CallsDbfColumns. The Calls.dbf functions at the end supply that column
 * list and put a call's fields in its order. No file stays open between calls.
 */
#include "tools/dbase_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "common/text/text_codec.h"

namespace sn::tools {
namespace {

constexpr unsigned char kVersion = 0x03;  // dBase III without memo
constexpr unsigned char kTerminator = 0x0D;
constexpr unsigned char kEndOfFile = 0x1A;

// Lowest byte first whatever the machine's byte order, as the dBase header needs: 150 becomes 96
// 00 00 00 in hexadecimal.
void PutLe32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
void PutLe16(unsigned char* p, uint16_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}

// True only when all the bytes are written; short writes and interruptions by a signal are
// resumed.
bool WriteAt(int fd, const void* data, size_t size, off_t at) {
  const auto* p = static_cast<const char*>(data);
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pwrite(fd, p + done, size - done, at + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Reaching the end of the file before size bytes also gives false, which is how ReadHeader rejects
// a file too short for its header.
bool ReadAt(int fd, void* data, size_t size, off_t at) {
  auto* p = static_cast<char*>(data);
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd, p + done, size - done, at + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

void StampToday(unsigned char* p) {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  // tm_year counts from 1900, so 2025 is stored as 125; tm_mon counts from 0, hence the 1 added to
  // it.
  p[0] = static_cast<unsigned char>(tm.tm_year % 256);
  p[1] = static_cast<unsigned char>(tm.tm_mon + 1);
  p[2] = static_cast<unsigned char>(tm.tm_mday);
}

struct Header {
  uint32_t count = 0;
  uint16_t headerLength = 0;
  uint16_t recordLength = 0;
  std::vector<uint8_t> widths;
};

bool ReadHeader(int fd, Header* h) {
  unsigned char head[32];
  if (!ReadAt(fd, head, sizeof head, 0)) return false;
  h->count = uint32_t{head[4]} | uint32_t{head[5]} << 8 | uint32_t{head[6]} << 16 |
             uint32_t{head[7]} << 24;
  h->headerLength = static_cast<uint16_t>(head[8] | head[9] << 8);
  h->recordLength = static_cast<uint16_t>(head[10] | head[11] << 8);
  // 33 is the fixed 32 bytes plus the terminator, the least a header can have.
  if (h->headerLength < 33 || h->recordLength == 0) return false;
  // Each column takes a 32-byte descriptor. For the 14 columns of Calls.dbf the header is 481
  // bytes and the last descriptor starts at 448; the terminator test serves headers with room left
  // after the last one.
  for (off_t at = 32; at + 32 <= h->headerLength; at += 32) {
    unsigned char d[32];
    if (!ReadAt(fd, d, sizeof d, at)) return false;
    if (d[0] == kTerminator) break;
    h->widths.push_back(d[16]);
  }
  return true;
}

std::string Errno(const std::string& path) {
  return path + ": " + std::strerror(errno);
}

}  // namespace

bool CreateDbaseTable(const std::string& path, const std::vector<DbaseColumn>& columns,
                      std::string* error) {
  size_t recordLength = 1;  // the deletion flag
  for (const auto& c : columns) {
    if (c.name.empty() || c.name.size() > 10 || c.length == 0) {
      *error = "bad column \"" + c.name + "\"";
      return false;
    }
    recordLength += c.length;
  }
  const size_t headerLength = 32 + 32 * columns.size() + 1;
  // Both lengths are stored in 16 bits; a larger value would be cut by the casts below.
  if (recordLength > 0xFFFF || headerLength > 0xFFFF) {
    *error = "too many columns";
    return false;
  }
  // Zero-filled, so bytes not set below stay zero, among them the one that ends a ten-character
  // name. The extra byte is for the end-of-file mark.
  std::string bytes(headerLength + 1, '\0');
  auto* p = reinterpret_cast<unsigned char*>(bytes.data());
  p[0] = kVersion;
  StampToday(p + 1);
  PutLe32(p + 4, 0);
  PutLe16(p + 8, static_cast<uint16_t>(headerLength));
  PutLe16(p + 10, static_cast<uint16_t>(recordLength));
  for (size_t i = 0; i < columns.size(); ++i) {
    unsigned char* d = p + 32 + 32 * i;
    std::memcpy(d, columns[i].name.data(), columns[i].name.size());
    d[11] = static_cast<unsigned char>(columns[i].type);
    d[16] = columns[i].length;
    d[17] = columns[i].decimals;
  }
  p[headerLength - 1] = kTerminator;
  p[headerLength] = kEndOfFile;

  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    *error = Errno(path);
    return false;
  }
  const bool ok = WriteAt(fd, bytes.data(), bytes.size(), 0);
  if (!ok) *error = Errno(path);
  ::close(fd);
  return ok;
}

std::optional<uint32_t> AppendDbaseRecord(const std::string& path,
                                          const std::vector<std::string>& values,
                                          std::string* error) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    *error = Errno(path);
    return std::nullopt;
  }
  Header h;
  std::optional<uint32_t> result;
  if (!ReadHeader(fd, &h)) {
    *error = path + ": not a dBase table";
  } else if (values.size() > h.widths.size()) {
    *error = "more values than columns";
  } else {
    // Starting from blanks sets the deletion flag to "not deleted" and pads the columns, so
    // missing values and short texts need no further step.
    std::string record(h.recordLength, ' ');
    size_t at = 1;
    for (size_t i = 0; i < h.widths.size() && at < record.size(); ++i) {
      if (i < values.size()) {
        // Cut after the conversion because the width counts 1251 bytes; a Cyrillic letter takes
        // two in UTF-8 but one here.
        const std::string text = Utf8ToCp1251(values[i]).substr(0, h.widths[i]);
        record.replace(at, text.size(), text);
      }
      at += h.widths[i];
    }
    record.push_back(static_cast<char>(kEndOfFile));
    // The new record starts where the old end-of-file mark stood and brings its own. In a
    // Calls.dbf with 2 records that is 481 + 2 * 150 = 781.
    const off_t where = static_cast<off_t>(h.headerLength) +
                        static_cast<off_t>(h.count) * static_cast<off_t>(h.recordLength);
    unsigned char counted[4];
    PutLe32(counted, h.count + 1);
    unsigned char stamp[3];
    StampToday(stamp);
    // The count goes last: if an earlier write fails, the header still gives the old count and the
    // next append writes over the same place.
    if (WriteAt(fd, record.data(), record.size(), where) && WriteAt(fd, stamp, 3, 1) &&
        WriteAt(fd, counted, 4, 4)) {
      result = h.count + 1;
    } else {
      *error = Errno(path);
    }
  }
  ::close(fd);
  return result;
}

std::optional<uint32_t> DbaseRecordCount(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  Header h;
  const bool ok = ReadHeader(fd, &h);
  ::close(fd);
  if (!ok) return std::nullopt;
  return h.count;
}

// The lengths add up to 149, and to 150 with the deletion flag. A change of order here must be
// repeated in AppendCall's list.
const std::vector<DbaseColumn>& CallsDbfColumns() {
  static const std::vector<DbaseColumn> columns = {
      {"DATE", 'D', 8},      {"TRUNK", 'C', 6},   {"TYPE", 'C', 4},   {"EXT", 'C', 6},
      {"DURATION", 'C', 6},  {"NUMBER", 'C', 35}, {"ZONE", 'C', 1},   {"LEG", 'C', 1},
      {"COST", 'C', 29},     {"TIME", 'C', 5},    {"CALLNO", 'C', 5}, {"NOTE", 'C', 25},
      {"CALLERID", 'C', 16}, {"SPARE", 'C', 2},
  };
  return columns;
}

bool CreateCallsDbf(const std::string& path, std::string* error) {
  return CreateDbaseTable(path, CallsDbfColumns(), error);
}

std::optional<uint32_t> AppendCall(const std::string& path, const CallsDbfCall& call,
                                   std::string* error) {
  std::string callNo = call.callNo;
  // The number comes from a separate read of the header before the append: with 4 records it is
  // "5".
  if (callNo.empty()) {
    const std::optional<uint32_t> count = DbaseRecordCount(path);
    if (!count) {
      *error = path + ": not a dBase table";
      return std::nullopt;
    }
    callNo = std::to_string(*count + 1);
  }
  // One value per column of CallsDbfColumns, by position; the empty ones leave their column blank
  // and keep the later values in place.
  return AppendDbaseRecord(path,
                           {call.date, call.trunk, "", call.extension, "", call.number, "",
                            call.leg ? "*" : "", "", call.time, callNo, "", call.callerId, ""},
                           error);
}

}  // namespace sn::tools
