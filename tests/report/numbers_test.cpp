// Numbers as the report writes them: one rounding for every percentage a
// player reads, whichever output shows it.
#include "text/numbers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>

#include "figures/insights.h"
#include "figures/summary.h"
#include "outputs/format.h"
#include "outputs/insights_chart.h"
#include "outputs/text_output.h"

namespace {

using namespace vantrelo::report;

TEST(Percent, RoundsExactHalvesAwayFromZero) {
  struct Case {
    std::uint64_t part;
    std::uint64_t whole;
    int decimals;
    std::string text;
  };
  // Ties-to-even would give 12 for 12.5, 2 for 2.5 and 6.2 for 6.25, so those rows tell the two
  // roundings apart; 37.5 and 18.75 come out the same under both. The last row holds a whole of
  // zero to 0.0.
  const Case cases[] = {
      {5, 40, 0, "13"},     // 12.5
      {3, 8, 0, "38"},      // 37.5
      {1, 8, 0, "13"},      // 12.5, an odd neighbour
      {1, 40, 0, "3"},      // 2.5
      {1, 16, 1, "6.3"},    // 6.25
      {3, 16, 1, "18.8"},   // 18.75
      {5, 40, 1, "12.5"},   // exact
      {2, 3, 1, "66.7"},    // 66.666…
      {1, 3, 0, "33"},      // 33.333…
      {1, 200, 0, "1"},     // 0.5
      {1, 201, 0, "0"},     // just under 0.5
      {1, 2000, 1, "0.1"},  // 0.05
      {40, 40, 1, "100.0"}, {0, 7, 0, "0"}, {0, 0, 1, "0.0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(percent(c.part, c.whole, c.decimals), c.text)
        << c.part << " of " << c.whole << ", " << c.decimals << " decimals";
  }
  EXPECT_EQ(winPercent(1, 16), "6.3%");
}

TEST(Percent, FractionsRoundTheSameWay) {
  // 0.125, 0.375 and 0.0625 are sums of powers of two, so a double holds them exactly and these
  // are real ties; 0.1249 stops just short of one, at 12.49.
  EXPECT_EQ(percent(0.125), "13");
  EXPECT_EQ(percent(0.375), "38");
  EXPECT_EQ(percent(0.0625, 1), "6.3");
  EXPECT_EQ(percent(0.1249), "12");
  EXPECT_EQ(percent(1.0), "100");
  EXPECT_EQ(percent(0.0), "0");
  // The bytes are a UTF-8 en dash. The literal is split after them because a hex escape takes
  // every hex digit that follows and would swallow the 38.
  EXPECT_EQ(intervalText({0.125, 0.375}),
            "13\xE2\x80\x93"
            "38%");
}

TEST(NumberText, FixedAndSignedChange) {
  EXPECT_EQ(fixed(142.25, 1), "142.2");  // coordinates: ties to even
  EXPECT_EQ(fixed(3.0, 0), "3");
  EXPECT_EQ(perMatch(5, 4), "1.25");
  EXPECT_EQ(signedChange(5), "+5");
  EXPECT_EQ(signedChange(0), "0");
  EXPECT_EQ(signedChange(-3), "-3");
}

// A group won 5 of 40 times sits on a tie: its bar, the finding naming it
// and the table's row agree on 13% and on its range; the text's win %
// column says 12.5%.
TEST(NumberText, GroupedSetsThousandsApart) {
  // 999 and 1000 sit on either side of the first comma; 1234567 needs two.
  const struct {
    std::uint64_t count;
    const char* text;
  } cases[] = {{0, "0"},        {999, "999"},        {1000, "1,000"},
               {2900, "2,900"}, {100000, "100,000"}, {1234567, "1,234,567"}};
  for (const auto& c : cases) EXPECT_EQ(grouped(c.count), c.text) << c.count;
}

TEST(Percent, BarRangeAndFindingAgreeOnATie) {
  using namespace std::chrono;
  SummaryBuilder builder(minutes{60});
  // Mondays 5 of 40, Tuesdays 30 of 40, one session a day.
  for (const auto& [date, wins] : {std::pair{11u, 5}, std::pair{12u, 30}}) {
    for (int i = 0; i < 40; ++i) {
      Match match;
      // Each day's matches run from 12:00 to 12:39, well within the builder's 60 minutes of each
      // other.
      match.time = match.sortTime =
          local_days{year{2024} / 3 / day{date}} + hours{12} + minutes{i};
      match.win = i < wins;
      builder.add(match);
    }
  }
  const Summary summary = builder.finish(0);
  const InsightTable& table = tableNamed(summary.insights, "day_of_week");
  const InsightGroup& monday = *table.group("Mon");
  // Taken once and looked for in the finding and the table row, so the test pins their agreement,
  // not the bounds themselves.
  const std::string range = intervalText(monday.interval);
  ASSERT_TRUE(table.finding.has_value()) << verdictText(table);
  EXPECT_TRUE(findingText(table).starts_with("You won 13% (" + range +
                                             ") of 40 "
                                             "matches on Mondays"))
      << findingText(table);
  // The second argument is the win rate over both days: 5 + 30 wins in 80 matches.
  const std::string svg = insightChartSvg(table, 35.0 / 80.0);
  EXPECT_NE(svg.find(">13% of 40</text>"), std::string::npos) << svg;
  const std::string text = summaryText(summary);
  // The newline makes the range the last thing on Monday's row.
  EXPECT_NE(text.find("  Mon   5–35  12.5%   " + range + "\n"),
            std::string::npos)
      << text;
}

}  // namespace
