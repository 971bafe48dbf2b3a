#pragma once
#include <cstddef>
#include <optional>
#include <string>

#include "common/protocol/wire_records.h"
#include "platform/temp_file.h"

namespace sn::server {

// The records of one answer in the order they are made, as their 187 bytes each: in memory
// up to `memoryRecords`, past that in an unlinked temporary file, so an answer of any size
// takes bounded memory.
class RecordSpool {
 public:
  static constexpr size_t kDefaultMemoryRecords = 10000;  // under 2 MB

  explicit RecordSpool(size_t memoryRecords = kDefaultMemoryRecords, std::string folder = {})
      : memoryRecords_(memoryRecords), folder_(std::move(folder)) {}

  void Append(const CallListRecordView& record);
  size_t Count() const { return count_; }
  // The bytes of records [first, first + n), which must all have been appended.
  std::string Read(size_t first, size_t n);

 private:
  void Flush();

  const size_t memoryRecords_;
  const std::string folder_;
  size_t count_ = 0;
  std::string buffer_;  // everything while there is no file; else what is not written yet
  std::optional<UnlinkedTempFile> file_;
};

}  // namespace sn::server
