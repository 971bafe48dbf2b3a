#include "console/calls/call_list.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>

#include "console/calls/call_menu.h"
#include "console/calls/call_search.h"
#include "console/session/session.h"

namespace sn::console {
namespace {

CallRow Row(std::string line, std::string date, std::string time, std::string duration = "00:00:10",
            std::string ext = "101", std::string number = "5550101") {
  return MakeCallRow(line, date, time, duration, ext, number, "", 0);
}

std::vector<std::string> Lines(const CallList& list) {
  std::vector<std::string> out;
  for (const CallRow& r : list.rows()) out.push_back(r.cells[kColLine]);
  return out;
}

TEST(CallListSort, KeysOrderRowsByThePartsValueRules) {
  struct Case {
    const char* name;
    std::vector<SortKey> keys;
    std::vector<std::string> expected;
  };
  // Rows named by their line; dates chosen so that text order and date order differ.
  const std::vector<CallRow> rows = {
      Row("a", "02.01.2026", "10:00:00", "00:01:00"),
      Row("b", "01.02.2025", "09:00:00", "00:10:00"),
      Row("c", "01.02.2025", "11:00:00", "00:01:00"),
      Row("d", "31.12.2025", "10:00:00", "00:02:00"),
      Row("e", "02.01.2026", "08:00:00", "00:01:00"),
  };
  const std::vector<Case> cases = {
      {"date ascending by yyyymmdd, ties stay in order",
       {{kColDate, true}},
       {"b", "c", "d", "a", "e"}},
      {"date descending", {{kColDate, false}}, {"a", "e", "d", "b", "c"}},
      {"duration as text", {{kColDuration, true}}, {"a", "c", "e", "d", "b"}},
      {"date then time", {{kColDate, false}, {kColTime, true}}, {"e", "a", "d", "b", "c"}},
      {"duration, date, time descending",
       {{kColDuration, true}, {kColDate, true}, {kColTime, false}},
       {"c", "a", "e", "d", "b"}},
  };
  for (const Case& c : cases) {
    CallList list;
    list.Replace(rows);
    list.SetSortKeys(c.keys);
    EXPECT_EQ(Lines(list), c.expected) << c.name;
  }
}

TEST(CallListSort, ThirdKeyOrdersWithinEqualRunsOfAllEarlierKeys) {
  // The first key's order holds even where the second key's runs cross its changes.
  CallList list;
  list.Replace({Row("x", "01.01.2026", "10:00:00", "00:00:05"),
                Row("y", "02.01.2026", "10:00:00", "00:00:01"),
                Row("x", "01.01.2026", "10:00:00", "00:00:01"),
                Row("y", "01.01.2026", "10:00:00", "00:00:03")});
  list.SetSortKeys({{kColLine, true}, {kColTime, true}, {kColDuration, true}});
  std::vector<std::string> got;
  for (const CallRow& r : list.rows()) got.push_back(r.cells[0] + r.cells[1] + r.cells[3]);
  EXPECT_EQ(got, (std::vector<std::string>{"x01.01.202600:00:01", "x01.01.202600:00:05",
                                           "y02.01.202600:00:01", "y01.01.202600:00:03"}));
}

TEST(CallListSort, ReportModeCountsOrderByValueAndDataMovesWithRows) {
  CallList report;
  report.reportMode = true;
  report.Replace({Row("10", "", ""), Row("9", "", ""), Row("100", "", "")});
  report.SetSortKeys({{kColLine, true}});
  EXPECT_EQ(Lines(report), (std::vector<std::string>{"9", "10", "100"}));

  CallList list;
  std::vector<CallRow> rows = {Row("b", "01.01.2026", "10:00:00"),
                               Row("a", "01.01.2026", "09:00:00")};
  rows[0].keep = true;
  list.Replace(rows);
  list.SelectOnly(0);
  list.ClickHeader(kColLine, false);
  EXPECT_EQ(Lines(list), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(list.row(1).keep);
  EXPECT_EQ(list.selection(), std::vector<size_t>{1});
}

TEST(CallListSort, HeaderClicksInvertAddAndReplaceKeys) {
  CallList list;
  list.Replace({Row("a", "01.01.2026", "10:00:00")});
  list.ClickHeader(kColDate, false);
  EXPECT_EQ(list.sortKeys(), (std::vector<SortKey>{{kColDate, true}}));
  list.ClickHeader(kColDate, false);
  EXPECT_EQ(list.sortKeys(), (std::vector<SortKey>{{kColDate, false}}));
  list.ClickHeader(kColLine, true);
  EXPECT_EQ(list.sortKeys(), (std::vector<SortKey>{{kColDate, false}, {kColLine, true}}));
  list.ClickHeader(kColDate, true);
  EXPECT_EQ(list.sortKeys(), (std::vector<SortKey>{{kColDate, true}, {kColLine, true}}));
  list.ClickHeader(kColTime, false);
  EXPECT_EQ(list.sortKeys(), (std::vector<SortKey>{{kColTime, true}}));
}

TEST(CallListSort, TenThousandRowsSortQuickly) {
  std::mt19937 rng(7);
  std::vector<CallRow> rows;
  for (int i = 0; i < 10000; ++i) {
    char date[16], time[16];
    std::snprintf(date, sizeof date, "%02d.%02d.%04d", 1 + static_cast<int>(rng() % 28),
                  1 + static_cast<int>(rng() % 12), 2020 + static_cast<int>(rng() % 6));
    std::snprintf(time, sizeof time, "%02d:%02d:%02d", static_cast<int>(rng() % 24),
                  static_cast<int>(rng() % 60), static_cast<int>(rng() % 60));
    rows.push_back(Row("line" + std::to_string(rng() % 20), date, time));
  }
  CallList list;
  list.Replace(rows);
  list.SetSortKeys({{kColLine, true}, {kColDate, false}, {kColTime, false}});
  for (size_t i = 1; i < list.size(); ++i) {
    const CallRow& a = list.row(i - 1);
    const CallRow& b = list.row(i);
    ASSERT_LE(a.cells[0], b.cells[0]);
    if (a.cells[0] == b.cells[0]) {
      ASSERT_GE(CallStart(a.cells[1], a.cells[2]), CallStart(b.cells[1], b.cells[2]));
    }
  }
}

TEST(CallListInsert, PushedCallsGoWhereTheOrderSaysAndSelectionFollows) {
  struct Case {
    const char* name;
    std::vector<SortKey> keys;
    CallRow call;
    size_t expected;
  };
  const std::vector<CallRow> newestFirst = {Row("b", "03.01.2026", "10:00:00"),
                                            Row("a", "02.01.2026", "10:00:00"),
                                            Row("c", "02.01.2026", "09:00:00")};
  const std::vector<Case> cases = {
      {"newer than all", {}, Row("z", "04.01.2026", "00:00:00"), 0},
      {"between", {}, Row("z", "02.01.2026", "09:30:00"), 2},
      {"same start goes before", {}, Row("z", "02.01.2026", "10:00:00"), 1},
      {"older than all appends", {}, Row("z", "01.01.2025", "10:00:00"), 3},
      // Date descending then line ascending: before the first of the equal-date rows whose
      // line is not smaller.
      {"date desc, line asc",
       {{kColDate, false}, {kColLine, true}},
       Row("b", "02.01.2026", "00:00:00"),
       2},
      {"date desc, line asc, equal in both",
       {{kColDate, false}, {kColLine, true}},
       Row("a", "02.01.2026", "00:00:00"),
       1},
      {"line asc after all", {{kColLine, true}}, Row("z", "02.01.2026", "00:00:00"), 3},
  };
  for (const Case& c : cases) {
    CallList list;
    list.Replace(newestFirst);
    list.SetSortKeys(c.keys);
    list.SelectOnly(list.size() - 1);
    const CallRow selected = list.row(list.size() - 1);
    const size_t at = list.InsertPushed(c.call);
    EXPECT_EQ(at, c.expected) << c.name;
    EXPECT_EQ(list.row(at), c.call) << c.name;
    ASSERT_EQ(list.selection().size(), 1u);
    EXPECT_EQ(list.row(list.selection()[0]), selected) << c.name;
  }
}

TEST(CallListSelection, OrderedSelectionGestures) {
  CallList list;
  list.Replace(
      {Row("0", "", ""), Row("1", "", ""), Row("2", "", ""), Row("3", "", ""), Row("4", "", "")});
  list.SelectOnly(4);
  list.ToggleSelected(2);
  EXPECT_EQ(list.selection(), (std::vector<size_t>{4, 2}));
  list.ToggleSelected(4);
  EXPECT_EQ(list.selection(), (std::vector<size_t>{2}));
  list.ExtendSelectionTo(0);
  EXPECT_EQ(list.selection(), (std::vector<size_t>{2, 0, 1}));
  list.SelectAll();
  EXPECT_EQ(list.selection(), (std::vector<size_t>{0, 1, 2, 3, 4}));

  list.SelectOnly(4);
  list.ToggleSelected(1);
  list.RemoveSelected();
  EXPECT_EQ(Lines(list), (std::vector<std::string>{"0", "2", "3"}));
  EXPECT_TRUE(list.selection().empty());
}

TEST(CallSearch, PatternsWithAndWithoutTheWildcard) {
  EXPECT_EQ(SplitSearchPattern("...ab...cd..."),
            (std::vector<std::string>{"...", "ab", "cd", "..."}));
  EXPECT_EQ(SplitSearchPattern("ab...cd"), (std::vector<std::string>{"ab", "cd"}));
  EXPECT_EQ(SplitSearchPattern("..."), (std::vector<std::string>{"..."}));
  EXPECT_EQ(SplitSearchPattern("ab"), (std::vector<std::string>{"ab"}));
  struct Case {
    const char* cell;
    const char* pattern;
    bool wholeWord;
    bool match;
  };
  const Case cases[] = {
      {"3124", "12", false, true},
      {"3124", "12", true, false},
      {"a 12 b", "12", true, true},
      {"12", "12", true, true},
      {"abc", "ab...", false, true},
      {"ab", "ab...", false, false},
      {"xab", "...ab", false, true},
      {"ab", "...ab", false, false},
      {"ab-cd", "ab...cd", false, true},
      {"abcd", "ab...cd", false, false},
      {"xab-cdx", "ab...cd", false, false},
      {"ab-cd-cd", "ab...cd", false, true},
      {"a...b", "...", false, true},
      {"abc", "...", false, false},
      {"   ", "", false, false},
      {"AB", "ab", false, false},
      {"x-ab-y", "...ab...", false, true},
      {"xab", "...ab...", false, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MatchSearchPattern(c.cell, c.pattern, c.wholeWord), c.match)
        << c.cell << " / " << c.pattern << " / " << c.wholeWord;
}

TEST(CallSearch, FindWalksDownOrUpInOneColumn) {
  CallList list;
  list.Replace({Row("12", "", ""), Row("x", "", ""), Row("a12", "", "")});
  EXPECT_EQ(list.Find(-1, kColLine, "12", false, true), 0);
  EXPECT_EQ(list.Find(0, kColLine, "12", false, true), 2);
  EXPECT_EQ(list.Find(2, kColLine, "12", false, false), 0);
  EXPECT_EQ(list.Find(0, kColLine, "12", false, false), -1);  // up from the first row
}

TEST(CallMenu, EnableRulesPerRightAndSelection) {
  struct Case {
    const char* name;
    CallMenuInput in;
    CallMenuState out;
  };
  CallMenuState none;
  none.find = true;
  none.exportSheet = true;
  CallMenuState one = none;
  one.playBuiltIn = one.playAssociated = one.playWith = one.save = true;
  CallMenuState oneAll = one;
  oneAll.remove = oneAll.keep = oneAll.keepChecked = true;
  CallMenuState two = none;
  two.save = true;
  CallMenuState twoDelete = two;
  twoDelete.remove = true;
  CallMenuState report;
  report.callItemsShown = false;
  report.exportSheet = true;
  CallMenuState empty;
  const std::vector<Case> cases = {
      {"nothing selected", {false, 0, false, 3, true, true, true}, none},
      {"one, no rights", {false, 1, false, 3, true, false, false}, one},
      {"one, all rights, kept", {false, 1, true, 3, true, true, true}, oneAll},
      {"two, no delete right", {false, 2, false, 3, true, false, true}, two},
      {"two, delete right", {false, 2, false, 3, true, true, false}, twoDelete},
      {"report", {true, 1, false, 3, true, true, true}, report},
      {"emptied list", {false, 0, false, 0, false, true, true}, empty},
  };
  for (const Case& c : cases) EXPECT_EQ(CallMenuRules(c.in), c.out) << c.name;

  Session user;
  user.mayDeleteRecords = true;
  CallList list;
  list.Replace({Row("a", "", ""), Row("b", "", "")});
  list.SelectOnly(1);
  list.row(1).keep = true;
  const CallMenuInput in = CallMenuInputOf(list, user);
  EXPECT_TRUE(in.mayDelete);
  EXPECT_FALSE(in.mayChangeSettings);
  EXPECT_TRUE(in.currentKeep);
  EXPECT_EQ(in.rowCount, 2u);
}

}  // namespace
}  // namespace sn::console
