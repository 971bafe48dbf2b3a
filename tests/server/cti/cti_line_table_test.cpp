#include "server/cti/cti_line_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sn::server {
namespace {

CtiLineCall Call(std::string line, std::string extension, std::string number, bool incoming,
                 bool numeric = true) {
  return {std::move(line), "7", std::move(extension), std::move(number), numeric, incoming, 0};
}

struct Step {
  CtiLineCall call;
  bool pushed;
};

struct TableCase {
  const char* what;
  std::vector<Step> steps;
  std::vector<CtiLineRow> rows;  // `touched` not compared
};

TEST(CtiLineTable, NotificationsGiveTheirRowsAndPushes) {
  const TableCase cases[] = {
      {"an extension's first notification adds its row and is pushed, later ones only refresh",
       {{Call("EXT101", "0101", "200", false), true}, {Call("EXT101", "101", "300", true), false}},
       {{"EXT101", "101", "300", 1}}},
      {"a trunk is pushed every time and keeps one row",
       {{Call("CO12", "101", "555", true), true}, {Call("CO12", "102", "556", false), true}},
       {{"CO12", "102", "556", 0}}},
      {"an extension already shown in a trunk's row gets no row of its own",
       {{Call("CO12", "101", "555", true), true}, {Call("EXT101", "101", "555", false), false}},
       {{"CO12", "101", "555", 1}}},
      {"an extension is normalised only when numeric and not zero",
       {{Call("CO1", "007", "1", false), true},
        {Call("CO2", "000", "2", false), true},
        {Call("CO3", "007", "3", false, false), true}},
       {{"CO1", "7", "1", 0}, {"CO2", "000", "2", 0}, {"CO3", "007", "3", 0}}},
      {"lower-case and short extension parties are other lines",
       {{Call("e101", "1", "1", false), true}, {Call("E1", "1", "1", false), true}},
       {{"e101", "1", "1", 0}, {"E1", "1", "1", 0}}},
  };
  for (const TableCase& c : cases) {
    FakeClock clock;
    CtiLineTable table(clock);
    for (const Step& s : c.steps) EXPECT_EQ(table.Notify(s.call), s.pushed) << c.what;
    EXPECT_EQ(table.rows(), c.rows) << c.what;
  }
}

TEST(CtiLineTable, LeavingRemovesTheRowAndTheLoginFindsTheLastRowOfItsLine) {
  FakeClock clock;
  CtiLineTable table(clock);
  table.Notify(Call("CO12", "101", "555", true));
  table.Notify(Call("XX12", "102", "556", false));
  table.Notify(Call("EXT103", "103", "557", false));
  const std::string stored = "12" + std::string(14, ' ');  // a 16-byte name as stored
  EXPECT_EQ(table.CallOfLine(stored), (LineCall{"556", "102", 0}));
  EXPECT_EQ(table.CallOfLine("T103"), (LineCall{"557", "103", 0}));
  EXPECT_EQ(table.CallOfLine("13"), std::nullopt);

  table.Remove("XX12");
  EXPECT_EQ(table.CallOfLine(stored), (LineCall{"555", "101", 1}));
  table.Remove("CO12");
  table.Remove("CO12");  // a second "del" finds nothing
  EXPECT_EQ(table.CallOfLine(stored), std::nullopt);
  EXPECT_EQ(table.rows().size(), 1u);
}

TEST(CtiLineTable, StaleRowsGoAndTheTableHasABound) {
  FakeClock clock;
  CtiLineTable table(clock);
  table.Notify(Call("CO1", "1", "1", false));
  clock.Advance(CtiLegBook::kExpiry + std::chrono::seconds(1));
  EXPECT_EQ(table.CallOfLine("1"), std::nullopt);  // a "del" that never came
  for (size_t i = 0; i < CtiLineTable::kRowLimit + 10; ++i) {
    clock.Advance(std::chrono::milliseconds(1));
    table.Notify(Call("CO" + std::to_string(1000 + i), "1", "1", false));
  }
  EXPECT_EQ(table.rows().size(), CtiLineTable::kRowLimit);
  EXPECT_EQ(table.rows().front().line, "CO1010");  // the stalest went first
}

TEST(CtiLineTable, ThePushNamesTheLineWithoutItsPrefix) {
  const struct {
    const char* party;
    const char* line;
  } cases[] = {{"CO12", "12"},        {"CO 12", "12"},        {"CO", "CO"},
               {"DCS00001 77", "77"}, {"DCS0001", "DCS0001"}, {"EXT101", "EXT101"}};
  for (const auto& c : cases) {
    const LineCallInfoPush push = LineCallPushOf(Call(c.party, "0101", "555", true));
    EXPECT_EQ(push, (LineCallInfoPush{c.line, "555", "0101", true})) << c.party;
  }
}

}  // namespace
}  // namespace sn::server
