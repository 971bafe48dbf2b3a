#include "service/vc_row_frames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sn::service {
namespace {

using namespace std::string_literals;

// The rows found in `blocks`, each as "row:b0 b1 b2 b3" with the data bytes in hex.
std::vector<std::string> Rows(const std::vector<std::string>& blocks) {
  VcRowFrames frames;
  std::vector<std::string> rows;
  for (const std::string& block : blocks)
    frames.Feed(reinterpret_cast<const uint8_t*>(block.data()), block.size(),
                [&](int row, const VcRowFrames::Data& d) {
                  char text[32];
                  std::snprintf(text, sizeof text, "%d:%02X %02X %02X %02X", row, d[0], d[1], d[2],
                                d[3]);
                  rows.push_back(text);
                });
  return rows;
}

TEST(VcRowFrames, CutsRowsAsTheMarkersSay) {
  struct Case {
    const char* name;
    std::vector<std::string> blocks;
    std::vector<std::string> rows;
  };
  const std::string end = "\xFF\x00"s;  // a next marker closes the last row
  const std::vector<Case> cases = {
      {"rows in order",
       {"\xFF\x00\x01\x02\x03\x04\xFF\x01\x05\x06\x07\x08"s + end},
       {"1:01 02 03 04", "2:05 06 07 08"}},
      {"rows out of order",
       {"\xFF\x03\x01\x02\x03\x04\xFF\x00\x05\x06\x07\x08\xFF\x02\x09\x0A\x0B\x0C"s + end},
       {"4:01 02 03 04", "1:05 06 07 08", "3:09 0A 0B 0C"}},
      {"bytes before the first marker",
       {"\x11\x22\x33\x44\xFF\x01\x01\x02\x03\x04"s + end},
       {"2:01 02 03 04"}},
      {"a marker last in a block: the next block begins with the row byte",
       {"\x77\xFF"s, "\x02\x01\x02\x03\x04"s + end},
       {"3:01 02 03 04"}},
      {"the row byte after a border may look like a marker",
       {"\xFF"s, "\xFF\x01\x02\x03\x04"s + end},
       {}},
      {"marker and row byte end a block: the data follow",
       {"\xFF\x01"s, "\x01\x02\x03\x04"s + end},
       {"2:01 02 03 04"}},
      {"three bytes", {"\xFF\x00\x01\x02\x03"s + end}, {}},
      {"five bytes empty the row", {"\xFF\x00\x01\x02\x03\x04\x05"s + end}, {}},
      {"six bytes: the sixth begins a new collection",
       {"\xFF\x00\x01\x02\x03\x04\x05\x06"s + end},
       {}},
      {"nine bytes: the last four make a row",
       {"\xFF\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09"s + end},
       {"1:06 07 08 09"}},
      {"row byte 4 or more: the data are ignored",
       {"\xFF\x04\x01\x02\x03\x04\xFF\xFE\x01\x02\x03\x04\xFF\x01\x0A\x0B\x0C\x0D"s + end},
       {"2:0A 0B 0C 0D"}},
      {"a row across blocks", {"\xFF\x03\x01"s, "\x02\x03"s, "\x04"s + end}, {"4:01 02 03 04"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Rows(c.blocks), c.rows);
  }
}

}  // namespace
}  // namespace sn::service
