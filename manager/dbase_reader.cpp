#include "manager/dbase_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/text/outside_text.h"
#include "common/text/text_codec.h"
#include "common/text/trimmed.h"

namespace sn::manager {
namespace {

constexpr size_t kFileHeaderSize = 32;
constexpr size_t kFieldDescriptorSize = 32;
constexpr unsigned char kHeaderTerminator = 0x0D;

uint32_t Le32(const unsigned char* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
uint16_t Le16(const unsigned char* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}

bool ReadAt(int fd, void* buffer, size_t size, off_t offset) {
  auto* out = static_cast<char*>(buffer);
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd, out + done, size - done, offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

std::string RecordText(const std::string& record, size_t offset, size_t width) {
  if (offset >= record.size()) return {};
  const std::string_view raw = std::string_view(record).substr(offset, width);
  return Cp1251ToUtf8(Trimmed(BlankControlCharacters(raw), " "));
}

DbaseTable::~DbaseTable() {
  if (fd_ >= 0) ::close(fd_);
}

std::unique_ptr<DbaseTable> DbaseTable::Open(const std::string& path, std::string* error,
                                             bool* openFailed) {
  if (openFailed) *openFailed = false;
  // Without waiting for a writer, should a pipe stand under the table's name.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (error) *error = path + ": " + std::strerror(errno);
    if (openFailed) *openFailed = true;
    return nullptr;
  }
  std::unique_ptr<DbaseTable> table(new DbaseTable(fd));
  std::string why;
  if (!table->ReadHeader(&why)) {
    if (error) *error = path + ": " + why;
    return nullptr;
  }
  return table;
}

bool DbaseTable::ReadHeader(std::string* error) {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) {
    *error = std::strerror(errno);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    *error = "not a file";
    return false;
  }
  unsigned char head[kFileHeaderSize];
  if (static_cast<uint64_t>(st.st_size) < kFileHeaderSize || !ReadAt(fd_, head, sizeof head, 0)) {
    *error = "shorter than a dBase header";
    return false;
  }
  headerCount_ = Le32(head + 4);
  headerLength_ = Le16(head + 8);
  recordLength_ = Le16(head + 10);
  if (headerLength_ < kFileHeaderSize + 1 || recordLength_ == 0) {
    *error = "not a dBase header (header length " + std::to_string(headerLength_) +
             ", record length " + std::to_string(recordLength_) + ")";
    return false;
  }
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  // Only records that are counted and wholly present; the end-of-file byte after the last
  // record, when written, is not a record.
  const uint64_t present = size > headerLength_ ? (size - headerLength_) / recordLength_ : 0;
  wholeCount_ = static_cast<uint32_t>(present < headerCount_ ? present : headerCount_);

  // Field descriptors up to the terminator, within the header and the record.
  std::string descriptors(headerLength_ - kFileHeaderSize, '\0');
  if (size < headerLength_ ||
      !ReadAt(fd_, descriptors.data(), descriptors.size(), kFileHeaderSize)) {
    descriptors.clear();  // a header still being written: records are not served either
    wholeCount_ = 0;
  }
  size_t offset = 1;  // after the deletion flag
  for (size_t at = 0; at + kFieldDescriptorSize <= descriptors.size(); at += kFieldDescriptorSize) {
    const auto* d = reinterpret_cast<const unsigned char*>(descriptors.data() + at);
    if (d[0] == kHeaderTerminator) break;
    DbaseField field;
    const auto* nameBytes = reinterpret_cast<const char*>(d);
    field.name.assign(nameBytes, strnlen(nameBytes, 11));
    field.type = static_cast<char>(d[11]);
    field.length = d[16];
    field.decimals = d[17];
    field.offset = offset;
    if (offset + field.length > recordLength_) break;  // a column the record cannot hold
    offset += field.length;
    fields_.push_back(std::move(field));
  }
  return true;
}

int DbaseTable::FieldIndex(std::string_view name) const {
  for (size_t i = 0; i < fields_.size(); ++i) {
    if (EqualNoCase(fields_[i].name, name)) return static_cast<int>(i);
  }
  return -1;
}

bool DbaseTable::ReadRecord(uint32_t index, std::string* bytes) const {
  if (index >= wholeCount_) return false;
  bytes->assign(recordLength_, '\0');
  const off_t at = static_cast<off_t>(headerLength_) + static_cast<off_t>(index) * recordLength_;
  return ReadAt(fd_, bytes->data(), bytes->size(), at);
}

std::string DbaseTable::FieldText(const std::string& record, int field) const {
  if (field < 0 || static_cast<size_t>(field) >= fields_.size()) return {};
  const DbaseField& f = fields_[static_cast<size_t>(field)];
  return RecordText(record, f.offset, f.length);
}

}  // namespace sn::manager
