#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace sn::console {

// The call list's columns.
enum CallColumn : int {
  kColLine = 0,
  kColDate = 1,  // "dd.mm.yyyy"
  kColTime = 2,  // "hh:mm:ss"
  kColDuration = 3,
  kColExtensions = 4,
  kColNumber = 5,
  kColCallerId = 6,
  kColComment = 7,
};
inline constexpr int kCallColumns = 8;

// The extension list of a call as received, its numbers, and which part of a split
// transferred call the row shows (0: the whole call).
struct TransCall {
  std::string extensionsText;
  std::vector<std::string> extensions;
  int partIndex = 0;
  bool operator==(const TransCall&) const = default;
};

// One call row: its eight cells and the data kept beside them, so that no operation can move
// the cells without the flag and the transfer entry.
struct CallRow {
  std::array<std::string, kCallColumns> cells;
  bool keep = false;  // protected from automatic deletion
  TransCall trans;
  bool operator==(const CallRow&) const = default;
};

// A row from the seven pushed or received texts (the comment starts empty unless given).
CallRow MakeCallRow(const std::string& line, const std::string& date, const std::string& time,
                    const std::string& duration, const std::string& extensions,
                    const std::string& number, const std::string& callerId, int partIndex,
                    const std::string& comment = {}, bool keep = false);

// The start of a call as the 64-bit number yyyymmddhhmmss from "dd.mm.yyyy" and "hh:mm:ss";
// -1 when either text is not in that form.
int64_t CallStart(const std::string& date, const std::string& time);

struct SortKey {
  int column = 0;
  bool ascending = true;
  bool operator==(const SortKey&) const = default;
};

// The row model of the call list (and of the statistics report in `reportMode`). Rows are
// numbered from 0 here; the grid adds its header row. Lives on the GUI thread only.
class CallList {
 public:
  const std::vector<CallRow>& rows() const { return rows_; }
  size_t size() const { return rows_.size(); }
  const CallRow& row(size_t i) const { return rows_.at(i); }
  CallRow& row(size_t i) { return rows_.at(i); }

  // The results of a query: every row, the selection and the sort keys replaced.
  void Replace(std::vector<CallRow> rows);
  void Clear();

  bool reportMode = false;
  // In report mode: rows per extension ("EXT") or per trunk line ("CO").
  bool reportPerExtension = true;

  // Sort keys, first key first; a column is a key at most once.
  const std::vector<SortKey>& sortKeys() const { return sortKeys_; }
  void ClearSortKeys() { sortKeys_.clear(); }
  // A header click on `column`: inverts that key's direction when it is one, otherwise adds
  // it ascending; without `addKey` (Ctrl) every other key goes. Then sorts.
  void ClickHeader(int column, bool addKey);
  void SetSortKeys(std::vector<SortKey> keys);
  // Stable sort by every key in turn (a later key decides only between rows equal in all
  // earlier ones). Selection follows the rows.
  void Sort();

  // Where a pushed call goes: newest first without keys, else the first row that does not
  // come before it in key order (before the rows equal to it).
  size_t InsertionIndex(const CallRow& call) const;
  // Inserts at `index`; selected rows at or after it move with their calls.
  void Insert(size_t index, CallRow call);
  // InsertionIndex, then Insert; the index taken.
  size_t InsertPushed(CallRow call);

  // The selection, in the order the rows were selected, without duplicates.
  const std::vector<size_t>& selection() const { return selection_; }
  void SelectOnly(size_t i);
  void ToggleSelected(size_t i);     // Ctrl + click
  void ExtendSelectionTo(size_t i);  // Shift + click: from the last selected row
  void SelectAll();                  // Ctrl+A
  void ClearSelection() { selection_.clear(); }
  bool IsSelected(size_t i) const;
  // The selected rows in selection order.
  std::vector<CallRow> SelectedRows() const;
  // Removes the selected rows (with their data) and clears the selection.
  void RemoveSelected();

  // The row of the call with the same line, date and time; -1 when it is gone.
  long IndexOfCall(const CallRow& call) const;

  // Calls played in this run: rows with the same line, date and time paint green.
  void MarkListened(const CallRow& call);
  bool IsListened(const CallRow& call) const;

  // The first row after (down) or before (up) `from` whose cell in `column` matches.
  // `from` may be -1 to search down from the first row. -1 when none.
  long Find(long from, int column, const std::string& pattern, bool wholeWord, bool down) const;

 private:
  std::vector<CallRow> rows_;
  std::vector<SortKey> sortKeys_;
  std::vector<size_t> selection_;
  std::vector<std::array<std::string, 3>> listened_;
};

// The value rules of the sort: the date column compares as yyyymmdd; report mode compares
// shorter texts first (counts written as text order by value); otherwise ordinal text.
int CompareCells(const std::string& a, const std::string& b, int column, bool reportMode);

}  // namespace sn::console
