#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sn::tools {

// A column of a dBase III table to be written.
struct DbaseColumn {
  std::string name;  // at most 10 characters
  char type = 'C';
  uint8_t length = 0;
  uint8_t decimals = 0;
};

// Creates a dBase III table with these columns and no records; an existing file is never
// overwritten. False with `error` set on failure.
bool CreateDbaseTable(const std::string& path, const std::vector<DbaseColumn>& columns,
                      std::string* error);

// Appends one record to a table: `values` in column order (UTF-8, written as 1251, blank
// padded and cut to the column). The record and the end-of-file byte are written before the
// header's count is raised, as a careful writer does. Returns the new record count.
std::optional<uint32_t> AppendDbaseRecord(const std::string& path,
                                          const std::vector<std::string>& values,
                                          std::string* error);

// The header's record count; nullopt when the file is no dBase table.
std::optional<uint32_t> DbaseRecordCount(const std::string& path);

// "Calls.dbf" of the call-accounting program as this system reads it: records of 150 bytes,
// with the relied-on fields at these positions after the deletion flag: identity (DATE) 0,
// TRUNK 8, EXT 18, NUMBER 30, LEG 66, identity (TIME) 96, identity (CALLNO) 101, CALLERID 131.
// The other columns only fill the record.
const std::vector<DbaseColumn>& CallsDbfColumns();

struct CallsDbfCall {
  std::string date;  // "yyyymmdd"
  std::string trunk;
  std::string extension;
  std::string number;
  bool leg = false;  // "*" in LEG: a further leg of a call
  std::string time;  // "hh:mm"
  std::string callNo;
  std::string callerId;
};

bool CreateCallsDbf(const std::string& path, std::string* error);
// Appends one call; an empty callNo becomes the record's number (count + 1), so that
// successive calls never share an identity by accident.
std::optional<uint32_t> AppendCall(const std::string& path, const CallsDbfCall& call,
                                   std::string* error);

}  // namespace sn::tools
