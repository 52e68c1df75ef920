// The trends on series small enough to count by hand: the blocks' sizes,
// dates and intervals, where the test splits a view and how it weighs the
// split, what step it can see, and the views too short or too flat to test.
#include "figures/trends.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <vector>

#include "figures/statistics.h"

namespace {

using namespace vantrelo::report;
using Column = std::vector<std::int32_t>;

// Three stats of the trends' own list: two rates and a count.
constexpr TrendStat kWin = kTrendStats.front();
constexpr TrendStat kSaves = trendStatOf(kStats[2]);
constexpr TrendStat kMvp = kTrendStats.back();

LocalTime day(std::size_t i) {
  return LocalTime{std::chrono::local_days{std::chrono::year{2026} /
                                           std::chrono::January / 1}} +
         std::chrono::days{i} + std::chrono::hours{20};
}

// A view of the columns, a match a day, in sessions of `sessionLength`.
TrendInput viewOf(const std::vector<Column>& columns,
                  std::size_t sessionLength = 1,
                  const std::function<bool(std::size_t)>& untimed = {}) {
  TrendInput input;
  for (std::size_t i = 0; i < columns.front().size(); ++i) {
    Column values;
    for (const Column& column : columns) values.push_back(column[i]);
    const bool timed = !untimed || !untimed(i);
    input.add(timed ? std::optional(day(i)) : std::nullopt,
              i % sessionLength == 0, values);
  }
  return input;
}

// Runs of (value, length), one after another.
Column runs(std::initializer_list<std::pair<std::int32_t, std::size_t>> parts) {
  Column column;
  for (const auto& [value, length] : parts)
    column.insert(column.end(), length, value);
  return column;
}

// A view's trends; a view left without any fails the test and reads as a
// stat per entry with no blocks and no test, so the checks after it fail
// with their messages rather than read past the end.
std::vector<StatTrend> trendsOf(const TrendInput& input,
                                const std::vector<TrendStat>& stats) {
  auto trends = computeTrends(input, stats);
  EXPECT_TRUE(trends.has_value()) << "no trends for " << input.matches();
  if (trends) return std::move(*trends);
  std::vector<StatTrend> none;
  for (const TrendStat& stat : stats) none.push_back({stat.key, {}, {}});
  return none;
}

void expectLevel(const TrendLevel& level, std::size_t matches, double mean,
                 Interval interval) {
  EXPECT_EQ(level.matches, matches);
  EXPECT_DOUBLE_EQ(level.mean, mean);
  EXPECT_DOUBLE_EQ(level.low, interval.low);
  EXPECT_DOUBLE_EQ(level.high, interval.high);
}

struct BlockCase {
  std::size_t n;
  std::vector<std::size_t> sizes;
  // Student's 0.975 quantile by the block's size less one, from a table.
  std::vector<std::pair<std::size_t, double>> quantiles;
};

TEST(TrendBlocks, SplitAsEquallyAsPossibleWithTheirIntervals) {
  const std::vector<BlockCase> cases = {
      {100, {34, 33, 33}, {{33, 2.0345153}, {32, 2.0369333}}},
      {101, {34, 34, 33}, {{33, 2.0345153}, {32, 2.0369333}}},
      {600, std::vector<std::size_t>(20, 30), {{29, 2.0452296}}},
      {10000, std::vector<std::size_t>(20, 500), {{499, 1.9647294}}}};
  for (const BlockCase& c : cases) {
    // Values that differ from block to block, so each mean tells its slice.
    Column saves, wins;
    for (std::size_t i = 0; i < c.n; ++i) {
      saves.push_back(static_cast<std::int32_t>((i / 7) % 4 + i % 3));
      wins.push_back(static_cast<std::int32_t>((i / 5 + i / 11) % 2));
    }
    const auto trends = trendsOf(viewOf({saves, wins}), {kSaves, kWin});
    ASSERT_EQ(trends.size(), 2u);
    std::size_t begin = 0;
    ASSERT_EQ(trends[0].blocks.size(), c.sizes.size()) << "n " << c.n;
    for (std::size_t b = 0; b < c.sizes.size(); ++b) {
      const std::size_t m = c.sizes[b];
      const auto size = static_cast<double>(m);
      const auto slice = std::span(saves).subspan(begin, m);
      const double mean =
          std::accumulate(slice.begin(), slice.end(), 0.0) / size;
      double squares = 0;
      for (const auto v : slice) squares += (v - mean) * (v - mean);
      double t = 0;
      for (const auto& [df, q] : c.quantiles) t = df == m - 1 ? q : t;
      const double half = t * std::sqrt(squares / (size - 1)) / std::sqrt(size);
      const TrendBlock& block = trends[0].blocks[b];
      EXPECT_EQ(block.matches, m) << "n " << c.n << " block " << b;
      EXPECT_NEAR(block.mean, mean, 1e-12);
      EXPECT_NEAR(block.low, mean - half, 1e-6);
      EXPECT_NEAR(block.high, mean + half, 1e-6);
      const auto won = std::span(wins).subspan(begin, m);
      const auto winCount = std::accumulate(won.begin(), won.end(), 0u);
      expectLevel(trends[1].blocks[b], m, static_cast<double>(winCount) / size,
                  wilson(winCount, m));
      begin += m;
    }
  }
}

TEST(TrendBlocks, DatedByTheirFirstAndLastTimedMatch) {
  // Blocks of 34, 33 and 33: untimed at the first block's start, the second
  // block's end, and the whole third block.
  const TrendInput input = viewOf({Column(100, 1)}, 1, [](std::size_t i) {
    return i == 0 || i == 1 || i >= 66;
  });
  const auto trends = trendsOf(input, {kSaves});
  ASSERT_EQ(trends.size(), 1u);
  const auto& blocks = trends[0].blocks;
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(blocks[0].first, day(2));
  EXPECT_EQ(blocks[0].last, day(33));
  EXPECT_EQ(blocks[1].first, day(34));
  EXPECT_EQ(blocks[1].last, day(65));
  EXPECT_EQ(blocks[2].first, std::nullopt);
  EXPECT_EQ(blocks[2].last, std::nullopt);
}

TEST(TrendView, HasTrendsFromAHundredMatches) {
  const Column column = runs({{0, 50}, {1, 50}});
  const std::vector<TrendStat> stats = {kWin};
  EXPECT_FALSE(
      computeTrends(viewOf({Column(column.begin() + 1, column.end())}), stats)
          .has_value());
  const auto trends = computeTrends(viewOf({column}), stats);
  ASSERT_TRUE(trends.has_value());
  EXPECT_EQ(trends->at(0).blocks.size(), 3u);
  EXPECT_TRUE(trends->at(0).test.has_value());
}

TEST(TrendView, RefusesColumnsThatDoNotMatchTheStats) {
  const std::vector<TrendStat> two = {kSaves, kMvp};
  TrendInput input = viewOf({Column(100, 1), Column(100, 0)});
  const std::vector<TrendStat> one = {kSaves};
  EXPECT_THROW(computeTrends(input, one), std::invalid_argument);
  EXPECT_NO_THROW(computeTrends(input, two));
  // A match is added with a value for each stat the view began with.
  const std::vector<std::int32_t> three = {1, 0, 0};
  EXPECT_THROW(input.add(day(100), false, three), std::invalid_argument);
  EXPECT_THROW(input.add(day(100), false, Column{1}), std::invalid_argument);
}

// Won the first 40, lost 20, won the last 40: Dₖ = |100·(x₁ + … + xₖ) − 80k|
// is 800 at both k = 40 and k = 60; σ = √(0.8·0.2) = 0.4, so K = 800 /
// (100 · 0.4 · √100) = 2.
const Column kTwoPeaks = runs({{1, 40}, {0, 20}, {1, 40}});

TEST(ChangeTest, SplitsAtTheFirstOfTwoEqualLargestDeviations) {
  const auto trends = trendsOf(viewOf({kTwoPeaks}), {kWin});
  ASSERT_TRUE(trends[0].test.has_value());
  const TrendTest& test = *trends[0].test;
  EXPECT_DOUBLE_EQ(test.statistic, 2.0);
  EXPECT_NEAR(test.p, 2 * (std::exp(-8.0) - std::exp(-32.0)), 1e-15);
  EXPECT_TRUE(test.changed);
  EXPECT_EQ(test.split.match, 41u);
  EXPECT_EQ(test.split.time, day(40));
  expectLevel(test.before, 40, 1.0, wilson(40, 40));
  expectLevel(test.after, 60, 40.0 / 60, wilson(40, 60));
}

// Lost 70, then won the last 30: Dₖ = 30k rises to the last k the scan
// may take, n − 30, so the change is found exactly where a side is as
// short as it may be.
TEST(ChangeTest, SplitsAsLateAsTheLastSideAllows) {
  const auto trends = trendsOf(viewOf({runs({{0, 70}, {1, 30}})}), {kWin});
  ASSERT_EQ(trends.size(), 1u);
  ASSERT_TRUE(trends[0].test.has_value());
  const TrendTest& test = *trends[0].test;
  EXPECT_EQ(test.split.match, 71u);
  EXPECT_EQ(test.split.time, day(70));
  expectLevel(test.before, 70, 0.0, wilson(0, 70));
  expectLevel(test.after, 30, 1.0, wilson(30, 30));
  EXPECT_TRUE(test.changed);
}

TEST(ChangeTest, SplitAtAnUntimedMatchHasNoTime) {
  const TrendInput input =
      viewOf({kTwoPeaks}, 1, [](std::size_t i) { return i == 40; });
  const auto test = trendsOf(input, {kWin})[0].test;
  ASSERT_TRUE(test.has_value());
  EXPECT_EQ(test->split.match, 41u);
  EXPECT_EQ(test->split.time, std::nullopt);
}

// Four evenings of 25 matches, 2 saves a match on the good ones and none on
// the bad: m = 1, σ = 1, D₃₀ = D₇₀ = 100·20, so K = 2 if each match stood
// alone; but each evening's sum is 25 off what m gives it, σc = √(4·25² /
// 100) = 5, and K = 0.4.
TEST(ChangeTest, EveningsThatMoveTogetherAreNoChange) {
  const Column evenings = runs({{2, 25}, {0, 25}, {2, 25}, {0, 25}});
  const auto alone = trendsOf(viewOf({evenings}), {kSaves})[0].test;
  const auto together = trendsOf(viewOf({evenings}, 25), {kSaves})[0].test;
  ASSERT_TRUE(alone.has_value() && together.has_value());
  EXPECT_DOUBLE_EQ(alone->statistic, 2.0);
  EXPECT_TRUE(alone->changed);
  EXPECT_DOUBLE_EQ(together->statistic, 0.4);
  EXPECT_FALSE(together->changed);
  EXPECT_EQ(together->split.match, 31u);
  // A count's levels have Student's interval; a flat side has none.
  expectLevel(together->before, 30, 50.0 / 30,
              tInterval(50.0 / 30,
                        std::sqrt(25 * std::pow(2 - 50.0 / 30, 2) +
                                  5 * std::pow(50.0 / 30, 2)) /
                            std::sqrt(29.0),
                        30));
}

// 26 wins spread over the first 50 matches and 10 over the last 50: D₅₀ =
// 100·26 − 50·36 = 800, σ = √(0.36·0.64) = 0.48, K = 5/3, p ≈ 0.0077:
// below 1% but not below 1% / 2.
Column winsThatFell() {
  Column wins;
  for (const int ones : {26, 10}) {
    for (int i = 0; i < 50; ++i)
      wins.push_back((i + 1) * ones / 50 - i * ones / 50);
  }
  return wins;
}

TEST(ChangeTest, StatsTestedShareTheViewsLevel) {
  const Column wins = winsThatFell();
  const Column neverMvp(100, 0);
  const auto withFlat = trendsOf(viewOf({wins, neverMvp}), {kWin, kMvp});
  ASSERT_TRUE(withFlat[0].test.has_value());
  EXPECT_NEAR(withFlat[0].test->statistic, 5.0 / 3, 1e-12);
  EXPECT_NEAR(withFlat[0].test->p, 0.0077318, 1e-7);
  EXPECT_EQ(withFlat[0].test->split.match, 51u);
  EXPECT_TRUE(withFlat[0].test->changed);
  const auto twice = trendsOf(viewOf({wins, wins}), {kWin, kWin});
  ASSERT_EQ(twice.size(), 2u);
  ASSERT_TRUE(twice[0].test.has_value() && twice[1].test.has_value());
  EXPECT_FALSE(twice[0].test->changed);
  EXPECT_FALSE(twice[1].test->changed);
}

TEST(ChangeTest, NoTestOfAStatThatNeverVaries) {
  const auto trends =
      trendsOf(viewOf({Column(100, 2), Column(100, 0)}), {kSaves, kMvp});
  ASSERT_EQ(trends.size(), 2u);
  ASSERT_EQ(trends[0].blocks.size(), 3u);
  ASSERT_EQ(trends[1].blocks.size(), 3u);
  EXPECT_FALSE(trends[0].test.has_value());
  EXPECT_FALSE(trends[1].test.has_value());
  expectLevel(trends[0].blocks[0], 34, 2.0, {2.0, 2.0});
  // Never an MVP in 34 matches is still a rate with an interval above 0.
  expectLevel(trends[1].blocks[0], 34, 0.0, wilson(0, 34));
  EXPECT_GT(trends[1].blocks[0].high, 0.1);
}

struct DetectableCase {
  const char* shape;
  std::vector<Column> columns;
  std::vector<TrendStat> stats;
  std::size_t sessionLength;
  // The first stat's spread, worked out by hand above, and the published
  // critical K at the level its family's share gives each stat.
  double spread;
  double critical;
};

// The step halfway through that the test finds half the time: 4·Kc·s/√n,
// with the spread the test weighed against and Kc at the stat's share of
// the family level.
TEST(ChangeTest, DetectableStepIsFourCriticalSpreadsOverRootN) {
  const Column wins = winsThatFell();
  const Column evenings = runs({{2, 25}, {0, 25}, {2, 25}, {0, 25}});
  const std::vector<DetectableCase> cases = {
      {"one stat at 1%", {kTwoPeaks}, {kWin}, 1, 0.4, 1.6276},
      {"a flat stat is not of the family",
       {wins, Column(100, 0)},
       {kWin, kMvp},
       1,
       0.48,
       1.6276},
      {"two stats at 0.5% each", {wins, wins}, {kWin, kWin}, 1, 0.48, 1.7308},
      {"single matches' spread", {evenings}, {kSaves}, 1, 1.0, 1.6276},
      {"evenings' spread, larger", {evenings}, {kSaves}, 25, 5.0, 1.6276}};
  for (const DetectableCase& c : cases) {
    const auto trends = trendsOf(viewOf(c.columns, c.sessionLength), c.stats);
    ASSERT_TRUE(trends[0].test.has_value()) << c.shape;
    const double expected = 4 * c.critical * c.spread / std::sqrt(100.0);
    // To the published value's last digit.
    EXPECT_NEAR(trends[0].test->detectable, expected, 5e-5 * expected)
        << c.shape;
  }
}

// Balanced first 30 (0, 2, 0, 2 …), then 1 a match, then balanced again: the
// running sum keeps to its line for k = 30 … 70, so every Dₖ is 0.
TEST(ChangeTest, AFlatRunningSumIsKZero) {
  Column saves;
  for (int i = 0; i < 30; ++i) saves.push_back(2 * (i % 2));
  saves.insert(saves.end(), 40, 1);
  for (int i = 0; i < 30; ++i) saves.push_back(2 * (i % 2));
  const auto test = trendsOf(viewOf({saves}), {kSaves})[0].test;
  ASSERT_TRUE(test.has_value());
  EXPECT_EQ(test->statistic, 0);
  EXPECT_EQ(test->p, 1);
  EXPECT_FALSE(test->changed);
  EXPECT_EQ(test->split.match, 31u);
}

// Values up to 2·10⁹ over 200,000 matches, stepping up by 1.8·10⁹ after
// match 80,000: D itself passes 2^63. K does not depend on the values'
// scale, so the large ones must split where the small ones do, with the
// same K.
TEST(ChangeTest, ValuesTooLargeForExactSumsSplitLikeSmallOnes) {
  Column small, large;
  for (std::size_t i = 0; i < 200'000; ++i) {
    const auto value =
        static_cast<std::int32_t>(i % 3 + (i >= 80'000 ? 18 : 0));
    small.push_back(value);
    large.push_back(value * 100'000'000);
  }
  const auto ours = trendsOf(viewOf({small, large}), {kSaves, kSaves});
  ASSERT_TRUE(ours[0].test.has_value() && ours[1].test.has_value());
  EXPECT_EQ(ours[0].test->split.match, 80'001u);
  EXPECT_EQ(ours[1].test->split.match, 80'001u);
  EXPECT_NEAR(ours[1].test->statistic, ours[0].test->statistic,
              1e-9 * ours[0].test->statistic);
}

// The trends follow the win, each stat of kStats and the MVP, each
// reading its own value of a match; a stat of kStats declared 1 or 0 a match
// is followed as a rate, with a rate's words, as the win is.
TEST(TrendStats, FollowEachStatAsItIsDeclared) {
  Match match;
  match.win = true;
  match.stats = {.goals = 2,
                 .assists = 0,
                 .saves = 3,
                 .shots = 5,
                 .demos = 1,
                 .score = 420};
  const std::array<std::int32_t, kTrendStatCount> values = trendValues(match);
  EXPECT_EQ(values.front(), 1);
  EXPECT_EQ(values.back(), 0);
  for (std::size_t i = 0; i < std::size(kStats); ++i) {
    EXPECT_EQ(kTrendStats[i + 1].key, kStats[i].key);
    EXPECT_EQ(values[i + 1], match.stats.*kStats[i].value) << kStats[i].key;
  }
  constexpr Stat kScored{"Scored", "scored", "Scored", &StatValues::demos,
                         true};
  constexpr TrendStat scored = trendStatOf(kScored);
  EXPECT_TRUE(scored.rate());
  EXPECT_EQ(scored.title.view(), "Scored rate");
  EXPECT_EQ(scored.heading.view(), "Scored %");
  EXPECT_EQ(scored.valueOf(match), 1);
  const TrendStat saves = trendStatOf(kStats[2]);
  EXPECT_FALSE(saves.rate());
  EXPECT_EQ(saves.title.view(), "Saves per match");
  EXPECT_EQ(saves.heading.view(), "Saves");
}

// A column keeps each value as given, through each widening: the first
// value too wide for a byte, then for two, and the limits either side.
TEST(TrendColumn, KeepsEveryValueAsItWidens) {
  using Limits = std::numeric_limits<std::int32_t>;
  const std::vector<std::int32_t> values = {
      0,  -128,  127,    5, -129,          128,           32767, -32768,
      -1, 32768, -32769, 1, Limits::min(), Limits::max(), 7};
  TrendColumn column;
  for (std::size_t i = 0; i < values.size(); ++i) {
    column.push_back(values[i]);
    // Everything so far still reads back after each value.
    ASSERT_EQ(column.widened(),
              std::vector<std::int32_t>(
                  values.begin(), values.begin() + static_cast<long>(i) + 1));
  }
  ASSERT_EQ(column.size(), values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    EXPECT_EQ(column[i], values[i]) << i;
  }
}

// The mean over all the matches weighs each block by its matches, so the
// longer first blocks of an uneven split count for more.
TEST(TrendMean, WeighsEachBlockByItsMatches) {
  StatTrend trend{"saves", {}, std::nullopt};
  for (const auto& [matches, mean] :
       {std::pair{std::size_t{31}, 1.0}, {30, 4.0}}) {
    TrendBlock block;
    block.matches = matches;
    block.mean = mean;
    trend.blocks.push_back(block);
  }
  EXPECT_DOUBLE_EQ(trendMean(trend), (31 * 1.0 + 30 * 4.0) / 61);
  EXPECT_EQ(trendMean(StatTrend{"saves", {}, std::nullopt}), 0.0);
}

}  // namespace
