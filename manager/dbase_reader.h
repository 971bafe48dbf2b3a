#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sn::manager {

// One column of a dBase III table as its header describes it.
struct DbaseField {
  std::string name;  // as stored (upper case by convention), without the zero padding
  char type = 'C';
  uint8_t length = 0;
  uint8_t decimals = 0;
  size_t offset = 0;  // in the raw record, counting the deletion flag at 0
};

// Read-only access to a dBase III table that another program keeps appending to. Only whole
// records are served: a record is taken when the header counts it and the file holds all its
// bytes, so a record caught half-appended (bytes partly there, or counted before written, or
// written before counted) is left for a later look.
class DbaseTable {
 public:
  ~DbaseTable();
  DbaseTable(const DbaseTable&) = delete;
  DbaseTable& operator=(const DbaseTable&) = delete;

  // Opens the file and reads its header. nullptr with `error` set when the file cannot be
  // opened (`openFailed` true) or its header is not a dBase header.
  static std::unique_ptr<DbaseTable> Open(const std::string& path, std::string* error = nullptr,
                                          bool* openFailed = nullptr);

  uint32_t headerRecordCount() const { return headerCount_; }
  // Records that are counted and wholly present.
  uint32_t recordCount() const { return wholeCount_; }
  uint16_t headerLength() const { return headerLength_; }
  uint16_t recordLength() const { return recordLength_; }
  const std::vector<DbaseField>& fields() const { return fields_; }

  // The field of that name, compared without regard to letter case; -1 when there is none.
  int FieldIndex(std::string_view name) const;

  // The raw bytes of record `index` (0 = first), deletion flag first; false when the index
  // is not a whole record or the read fails.
  bool ReadRecord(uint32_t index, std::string* bytes) const;

  // A field of a raw record as UTF-8 text: its 1251 bytes, control characters blanked,
  // trimmed of blanks at both ends.
  std::string FieldText(const std::string& record, int field) const;

 private:
  explicit DbaseTable(int fd) : fd_(fd) {}
  bool ReadHeader(std::string* error);

  int fd_ = -1;
  uint32_t headerCount_ = 0;
  uint32_t wholeCount_ = 0;
  uint16_t headerLength_ = 0;
  uint16_t recordLength_ = 0;
  std::vector<DbaseField> fields_;
};

// The text of `width` bytes at `offset` of a raw record (cut where the record ends), converted
// from 1251, control characters blanked and trimmed of blanks.
std::string RecordText(const std::string& record, size_t offset, size_t width);

}  // namespace sn::manager
