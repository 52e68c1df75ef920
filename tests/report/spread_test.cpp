// Each stat's spread: where the last, open bar starts (the 1% rule), the
// bars of 100 for the score, empty bars kept, and each bar's win rate and
// range.
#include "figures/spread.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "figures/summary.h"

namespace {

using namespace vantrelo::report;

// The bars' starts, and the last one's.
struct Shape {
  std::vector<std::int64_t> from;
  std::vector<std::uint64_t> matches;
};

// Splitting the bars into two lists lets a test compare them all at once: a missing or extra bar
// shows up as a list of another length.
Shape shapeOf(const std::vector<SpreadBar>& bars) {
  Shape shape;
  for (const SpreadBar& bar : bars) {
    shape.from.push_back(bar.from);
    shape.matches.push_back(bar.matches);
  }
  return shape;
}

TEST(SpreadBars, TheLastOpensWhereUnderOnePercentLieAbove) {
  struct Case {
    const char* what;
    std::map<std::int64_t, WinCount> cells;
    std::int64_t width;
    bool fromZero;
    std::vector<std::int64_t> from;
    std::vector<std::uint64_t> matches;
  };
  // In the first case 1 of 100 matches lies above 4, exactly 1%, so 4 keeps a bar of its own. With
  // 101 matches 1/101 is about 0.99%, so the last bar opens at 4 and holds 9 + 1 = 10.
  const Case cases[] = {
      {"1 of 100 above 4 is not under 1%: 5 opens the last bar",
       {{0, {60, 0}}, {1, {30, 0}}, {4, {9, 0}}, {5, {1, 0}}},
       1,
       true,
       {0, 1, 2, 3, 4, 5},
       {60, 30, 0, 0, 9, 1}},
      {"1 of 101 above 4 is under 1%: 4 or more",
       {{0, {61, 0}}, {1, {30, 0}}, {4, {9, 0}}, {5, {1, 0}}},
       1,
       true,
       {0, 1, 2, 3, 4},
       {61, 30, 0, 0, 10}},
      {"a count's bars start at 0 though none is 0",
       {{2, {5, 0}}, {3, {5, 0}}},
       1,
       true,
       {0, 1, 2, 3},
       {0, 0, 5, 5}},
      {"the score's start at the lowest score's bar",
       {{300, {50, 0}}, {500, {49, 0}}, {900, {1, 0}}},
       100,
       false,
       {300, 400, 500, 600, 700, 800, 900},
       {50, 0, 49, 0, 0, 0, 1}},
      {"one value alone is one open bar", {{0, {7, 0}}}, 1, true, {0}, {7}},
      {"a huge value asks for no more than the most bars",
       {{0, {1, 0}}, {5'000'000, {1, 0}}},
       1,
       true,
       {},  // checked by count below
       {}},
  };
  for (const Case& c : cases) {
    const std::vector<SpreadBar> bars =
        spreadBars(c.cells, c.width, c.fromZero);
    // An empty list of starts marks the case checked by count. Its last bar must hold the one
    // match at 5,000,000: the cap on bars folds the far value in, it doesn't drop it.
    if (c.from.empty()) {
      ASSERT_EQ(bars.size(), kMaxSpreadBars) << c.what;
      EXPECT_EQ(bars.back().matches, 1u) << c.what;
      continue;
    }
    const Shape shape = shapeOf(bars);
    EXPECT_EQ(shape.from, c.from) << c.what;
    EXPECT_EQ(shape.matches, c.matches) << c.what;
    // Every bar but the last spans the width; the last is open.
    for (std::size_t b = 0; b + 1 < bars.size(); ++b) {
      // A bar's end is the last value inside it: with a width of 100, a bar from 300 ends at 399;
      // with a width of 1 both ends are equal.
      EXPECT_EQ(bars[b].to, bars[b].from + c.width - 1) << c.what;
    }
    EXPECT_EQ(bars.back().to, std::nullopt) << c.what;
  }
}

TEST(SpreadBars, EachHoldsItsWinRateRangeAndAnEmptyOneNothing) {
  // 3 of the 63 matches lie above 2, about 4.8%, so 3 still gets its own bar and there are four, 0
  // to 3.
  const std::vector<SpreadBar> bars =
      spreadBars({{0, {40, 10}}, {2, {20, 15}}, {3, {3, 3}}}, 1, true);
  ASSERT_EQ(bars.size(), 4u);
  EXPECT_EQ(bars[0].wins, 10u);
  // wilson takes the wins first and the matches second, the reverse of the cells' {matches, wins}.
  EXPECT_DOUBLE_EQ(bars[0].range.low, wilson(10, 40).low);
  EXPECT_DOUBLE_EQ(bars[0].range.high, wilson(10, 40).high);
  EXPECT_EQ(bars[1].matches, 0u);  // 1: kept, empty
  // With no matches the rate could be anything, so the range is the whole of 0 to 1.
  EXPECT_EQ(bars[1].range.low, 0.0);
  EXPECT_EQ(bars[1].range.high, 1.0);
  EXPECT_EQ(bars[3].wins, 3u);
  EXPECT_DOUBLE_EQ(bars[3].range.low, wilson(3, 3).low);
}

Match withScore(std::int64_t score, std::int64_t goals, bool win) {
  Match match;
  match.stats.score = score;
  match.stats.goals = goals;
  match.win = win;
  return match;
}

TEST(StatSpreads, ASummaryCountsEachStatInItsOwnBars) {
  SummaryBuilder builder{std::chrono::minutes{60}};
  builder.add(withScore(199, 1, true));
  builder.add(withScore(200, 0, false));
  builder.add(withScore(-1, 2, true));  // a broken row's score
  builder.add(withScore(420, 1, true));
  const Summary s = builder.finish(0);
  ASSERT_EQ(s.distributions.size(), std::size(kStats));
  EXPECT_EQ(s.distributions[0].key, "goals");
  const Shape goals = shapeOf(s.distributions[0].bars);
  EXPECT_EQ(goals.from, (std::vector<std::int64_t>{0, 1, 2}));
  EXPECT_EQ(goals.matches, (std::vector<std::uint64_t>{1, 2, 1}));
  EXPECT_EQ(s.distributions[0].bars[1].wins, 2u);
  const Shape score = shapeOf(s.distributions.back().bars);
  // Starts round down, not towards zero: -1 falls in the bar from -100, where plain integer
  // division would put it at 0. 199 goes to 100, 200 to 200 and 420 to 400, and 300 stays as an
  // empty bar.
  EXPECT_EQ(score.from,
            (std::vector<std::int64_t>{-100, 0, 100, 200, 300, 400}));
  EXPECT_EQ(score.matches, (std::vector<std::uint64_t>{1, 0, 1, 1, 0, 1}));
  EXPECT_EQ(s.distributions.back().bars[2].to, 199);
  // Saves, never one: a single open bar at 0 holding every match.
  ASSERT_EQ(s.distributions[2].bars.size(), 1u);
  EXPECT_EQ(s.distributions[2].bars[0].matches, 4u);

  // No matches give an empty list, not a set of empty bars.
  EXPECT_TRUE(
      SummaryBuilder{std::chrono::minutes{60}}.finish(0).distributions.empty());
}

}  // namespace
