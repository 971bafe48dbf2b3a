#pragma once
#include <string>
#include <vector>

#include "common/protocol/field_reader.h"
#include "common/protocol/field_writer.h"

namespace sn {

// The device and line configuration requests; none is answered.

// "c": serial[30], port[2] (line 1 to 4 of the VB recorder), mode[1] (the tone letter of the
// console's language, "T" in the built-in table; anything else is pulse).
struct SetDialModeRequest {
  static constexpr char kLetter = 'c';
  std::string serial;
  int port = 0;
  std::string mode;
  bool operator==(const SetDialModeRequest&) const = default;
};

// "k": serial[30], values[10]: idleA, one blank, idleB as decimal texts. A values field
// without a blank or with a part that is no integer is kMalformed.
struct SetIdlePatternRequest {
  static constexpr char kLetter = 'k';
  std::string serial;
  int idleA = 0;
  int idleB = 0;
  bool operator==(const SetIdlePatternRequest&) const = default;
};

// One family's block of "o": count[10], count x serial[30], then the lines' names[30],
// kLines of each recorder in the serials' order.
struct RenameBlock {
  std::vector<std::string> serials;
  std::vector<std::string> names;  // serials.size() x the family's lines
  bool operator==(const RenameBlock&) const = default;
};

// "o": the blocks in the order VC (8 lines), VA (30), VB (4).
struct RenameLinesRequest {
  static constexpr char kLetter = 'o';
  static constexpr size_t kVcLines = 8;
  static constexpr size_t kVaLines = 30;
  static constexpr size_t kVbLines = 4;
  RenameBlock vc;
  RenameBlock va;
  RenameBlock vb;
  bool operator==(const RenameLinesRequest&) const = default;
};

// "q": serial[30].
struct RemoveDeviceRequest {
  static constexpr char kLetter = 'q';
  std::string serial;
  bool operator==(const RemoveDeviceRequest&) const = default;
};

void WriteFields(FieldWriter& w, const SetDialModeRequest& m);
void ReadFields(FieldReader& r, SetDialModeRequest& m);
void WriteFields(FieldWriter& w, const SetIdlePatternRequest& m);
void ReadFields(FieldReader& r, SetIdlePatternRequest& m);
// Throws std::invalid_argument when a block's names are not its serials x lines.
void WriteFields(FieldWriter& w, const RenameLinesRequest& m);
void ReadFields(FieldReader& r, RenameLinesRequest& m);
void WriteFields(FieldWriter& w, const RemoveDeviceRequest& m);
void ReadFields(FieldReader& r, RemoveDeviceRequest& m);

}  // namespace sn
