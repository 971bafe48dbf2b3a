#include "server/calls/record_spool.h"

#include <stdexcept>

namespace sn::server {

namespace {

constexpr size_t kWriteChunk = 64 * 1024;

}  // namespace

void RecordSpool::Append(const CallListRecordView& record) {
  AppendCallListRecordBytes(buffer_, record);
  ++count_;
  if (!file_ && count_ > memoryRecords_) file_.emplace(UnlinkedTempFile::Create(folder_));
  if (file_ && buffer_.size() >= kWriteChunk) Flush();
}

void RecordSpool::Flush() {
  file_->Append(buffer_);
  buffer_.clear();
}

std::string RecordSpool::Read(size_t first, size_t n) {
  if (first > count_ || n > count_ - first)
    throw std::out_of_range("records past the end of the spool");
  std::string bytes(n * kCallListRecordSize, '\0');
  if (!file_) return buffer_.substr(first * kCallListRecordSize, bytes.size());
  if (!buffer_.empty()) Flush();
  file_->ReadAt(first * kCallListRecordSize, bytes.data(), bytes.size());
  return bytes;
}

}  // namespace sn::server
