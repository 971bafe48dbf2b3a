#include "console/calls/call_list.h"

#include <algorithm>
#include <numeric>

#include "common/text/number_list.h"
#include "console/calls/call_search.h"

namespace sn::console {
namespace {

bool Digits(const std::string& s, size_t from, size_t n) {
  for (size_t i = from; i < from + n; ++i)
    if (i >= s.size() || s[i] < '0' || s[i] > '9') return false;
  return true;
}

int64_t Number(const std::string& s, size_t from, size_t n) {
  int64_t v = 0;
  for (size_t i = from; i < from + n; ++i) v = v * 10 + (s[i] - '0');
  return v;
}

// "dd.mm.yyyy" as "yyyymmdd"; other texts as they are.
std::string DateKey(const std::string& date) {
  if (date.size() < 10) return date;
  return date.substr(6, 4) + date.substr(3, 2) + date.substr(0, 2);
}

int Ordinal(const std::string& a, const std::string& b) {
  const int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

CallRow MakeCallRow(const std::string& line, const std::string& date, const std::string& time,
                    const std::string& duration, const std::string& extensions,
                    const std::string& number, const std::string& callerId, int partIndex,
                    const std::string& comment, bool keep) {
  CallRow row;
  row.cells = {line, date, time, duration, extensions, number, callerId, comment};
  row.keep = keep;
  row.trans.extensionsText = extensions;
  row.trans.extensions = ParseNumberList(extensions);
  row.trans.partIndex = partIndex;
  return row;
}

int64_t CallStart(const std::string& date, const std::string& time) {
  if (!Digits(date, 0, 2) || !Digits(date, 3, 2) || !Digits(date, 6, 4)) return -1;
  if (!Digits(time, 0, 2) || !Digits(time, 3, 2) || !Digits(time, 6, 2)) return -1;
  return Number(date, 6, 4) * 10000000000 + Number(date, 3, 2) * 100000000 +
         Number(date, 0, 2) * 1000000 + Number(time, 0, 2) * 10000 + Number(time, 3, 2) * 100 +
         Number(time, 6, 2);
}

int CompareCells(const std::string& a, const std::string& b, int column, bool reportMode) {
  if (reportMode) {
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return Ordinal(a, b);
  }
  if (column == kColDate) return Ordinal(DateKey(a), DateKey(b));
  return Ordinal(a, b);
}

void CallList::Replace(std::vector<CallRow> rows) {
  rows_ = std::move(rows);
  selection_.clear();
  sortKeys_.clear();
}

void CallList::Clear() {
  Replace({});
}

void CallList::ClickHeader(int column, bool addKey) {
  bool had = false;
  std::vector<SortKey> kept;
  for (SortKey k : sortKeys_) {
    if (k.column == column) {
      k.ascending = !k.ascending;
      had = true;
      kept.push_back(k);
    } else if (addKey) {
      kept.push_back(k);
    }
  }
  if (!had) kept.push_back({column, true});
  sortKeys_ = std::move(kept);
  Sort();
}

void CallList::SetSortKeys(std::vector<SortKey> keys) {
  sortKeys_ = std::move(keys);
  Sort();
}

void CallList::Sort() {
  if (sortKeys_.empty() || rows_.size() < 2) return;
  std::vector<size_t> order(rows_.size());
  std::iota(order.begin(), order.end(), 0);
  const auto before = [&](size_t x, size_t y) {
    for (const SortKey& k : sortKeys_) {
      const int c =
          CompareCells(rows_[x].cells[k.column], rows_[y].cells[k.column], k.column, reportMode);
      if (c != 0) return k.ascending ? c < 0 : c > 0;
    }
    return false;
  };
  std::stable_sort(order.begin(), order.end(), before);
  std::vector<CallRow> sorted;
  sorted.reserve(rows_.size());
  std::vector<size_t> newIndex(rows_.size());
  for (size_t i = 0; i < order.size(); ++i) {
    newIndex[order[i]] = i;
    sorted.push_back(std::move(rows_[order[i]]));
  }
  rows_ = std::move(sorted);
  for (size_t& s : selection_) s = newIndex[s];
}

size_t CallList::InsertionIndex(const CallRow& call) const {
  if (sortKeys_.empty()) {
    const int64_t start = CallStart(call.cells[kColDate], call.cells[kColTime]);
    for (size_t i = 0; i < rows_.size(); ++i)
      if (CallStart(rows_[i].cells[kColDate], rows_[i].cells[kColTime]) <= start) return i;
    return rows_.size();
  }
  for (size_t i = 0; i < rows_.size(); ++i) {
    bool rowFirst = false;
    for (const SortKey& k : sortKeys_) {
      const int c =
          CompareCells(rows_[i].cells[k.column], call.cells[k.column], k.column, reportMode);
      if (c != 0) {
        rowFirst = k.ascending ? c < 0 : c > 0;
        break;
      }
    }
    if (!rowFirst) return i;
  }
  return rows_.size();
}

void CallList::Insert(size_t index, CallRow call) {
  index = std::min(index, rows_.size());
  rows_.insert(rows_.begin() + static_cast<long>(index), std::move(call));
  for (size_t& s : selection_)
    if (s >= index) ++s;
}

size_t CallList::InsertPushed(CallRow call) {
  const size_t index = InsertionIndex(call);
  Insert(index, std::move(call));
  return index;
}

void CallList::SelectOnly(size_t i) {
  selection_.clear();
  if (i < rows_.size()) selection_.push_back(i);
}

void CallList::ToggleSelected(size_t i) {
  if (i >= rows_.size()) return;
  const auto it = std::find(selection_.begin(), selection_.end(), i);
  if (it == selection_.end())
    selection_.push_back(i);
  else
    selection_.erase(it);
}

void CallList::ExtendSelectionTo(size_t i) {
  if (selection_.empty() || i >= rows_.size()) return;
  const size_t last = selection_.back();
  for (size_t r = std::min(last, i); r <= std::max(last, i); ++r)
    if (!IsSelected(r)) selection_.push_back(r);
}

void CallList::SelectAll() {
  selection_.resize(rows_.size());
  std::iota(selection_.begin(), selection_.end(), 0);
}

bool CallList::IsSelected(size_t i) const {
  return std::find(selection_.begin(), selection_.end(), i) != selection_.end();
}

std::vector<CallRow> CallList::SelectedRows() const {
  std::vector<CallRow> out;
  for (size_t s : selection_) out.push_back(rows_.at(s));
  return out;
}

void CallList::RemoveSelected() {
  std::vector<bool> gone(rows_.size(), false);
  for (size_t s : selection_) gone.at(s) = true;
  std::vector<CallRow> kept;
  for (size_t i = 0; i < rows_.size(); ++i)
    if (!gone[i]) kept.push_back(std::move(rows_[i]));
  rows_ = std::move(kept);
  selection_.clear();
}

long CallList::IndexOfCall(const CallRow& call) const {
  for (size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i].cells[kColLine] == call.cells[kColLine] &&
        rows_[i].cells[kColDate] == call.cells[kColDate] &&
        rows_[i].cells[kColTime] == call.cells[kColTime])
      return static_cast<long>(i);
  return -1;
}

void CallList::MarkListened(const CallRow& call) {
  if (!IsListened(call))
    listened_.push_back({call.cells[kColLine], call.cells[kColDate], call.cells[kColTime]});
}

bool CallList::IsListened(const CallRow& call) const {
  for (const auto& l : listened_)
    if (l[0] == call.cells[kColLine] && l[1] == call.cells[kColDate] &&
        l[2] == call.cells[kColTime])
      return true;
  return false;
}

long CallList::Find(long from, int column, const std::string& pattern, bool wholeWord,
                    bool down) const {
  if (column < 0 || column >= kCallColumns) return -1;
  const long n = static_cast<long>(rows_.size());
  for (long r = down ? from + 1 : from - 1; r >= 0 && r < n; r += down ? 1 : -1)
    if (MatchSearchPattern(rows_[r].cells[column], pattern, wholeWord)) return r;
  return -1;
}

}  // namespace sn::console
