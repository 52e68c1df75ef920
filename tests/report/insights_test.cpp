// The win-rate tables: which group each match lands in, when a table shows a
// pattern, and the sentence it then gets.
#include "figures/insights.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace vantrelo::report;
using namespace std::chrono;

using Group = std::tuple<std::string, std::uint64_t, std::uint64_t>;

local_seconds at(int y, unsigned m, unsigned d, int hh, int mm, int ss = 0) {
  return local_days{year{y} / month{m} / day{d}} + hours{hh} + minutes{mm} +
         seconds{ss};
}

// Label, matches and wins of each group, as listed.
std::vector<Group> groupsOf(const InsightTable& table) {
  std::vector<Group> out;
  for (const InsightGroup& g : table.groups) {
    out.emplace_back(std::string(g.label), g.matches, g.wins);
  }
  return out;
}

TEST(InsightsGrouping, HandCountedFixture) {
  InsightsBuilder b;
  // A Sunday: 03:59 and 04:00 fall in different blocks; the untimed third
  // match still makes the fourth "after 1 loss" and number 4.
  b.add(at(2024, 3, 10, 3, 59), true, true);
  b.add(at(2024, 3, 10, 4, 0), true, false);
  b.add(std::nullopt, false, false);
  b.add(at(2024, 3, 10, 4, 30), false, false);
  b.add(at(2024, 3, 10, 5, 0), false, false);
  b.add(at(2024, 3, 10, 5, 20), false, false);
  b.add(at(2024, 3, 10, 5, 40), true, false);
  // A new session: the win before it starts no run here.
  b.add(at(2024, 3, 11, 20, 15), false, true);
  b.add(at(2024, 3, 11, 23, 59, 59), true, false);
  b.add(at(2024, 3, 12, 0, 0), true, false);
  // An untimed match opening a session is still its first.
  b.add(std::nullopt, false, true);
  b.add(at(2024, 3, 12, 18, 0), true, false);
  const Insights in = b.finish();

  EXPECT_EQ(groupsOf(in.afterRun),
            (std::vector<Group>{{"first of session", 2, 1},
                                {"after 1 loss", 3, 2},
                                {"after 2 losses", 1, 0},
                                {"after 3+ losses", 2, 1},
                                {"after 1 win", 2, 2}}));
  EXPECT_EQ(groupsOf(in.matchInSession),
            (std::vector<Group>{
                {"1", 2, 1}, {"2-3", 4, 4}, {"4-6", 3, 0}, {"7-10", 1, 1}}));
  EXPECT_EQ(
      groupsOf(in.hourOfDay),
      (std::vector<Group>{
          {"00-04", 2, 2}, {"04-08", 5, 2}, {"16-20", 1, 1}, {"20-24", 2, 1}}));
  EXPECT_EQ(groupsOf(in.dayOfWeek),
            (std::vector<Group>{{"Mon", 2, 1}, {"Tue", 2, 2}, {"Sun", 6, 3}}));
  for (const InsightTable* table : in.tables()) {
    EXPECT_EQ(table->df, 0) << table->name;
    EXPECT_EQ(table->verdict, kTooFewToTell) << table->name;
    EXPECT_TRUE(table->groups.front().tooSmallToWeigh()) << table->name;
  }
}

TEST(InsightsGrouping, LongSessionFillsEveryPlaceAndLongRunsCap) {
  InsightsBuilder b;
  for (int i = 0; i < 12; ++i) b.add(at(2024, 3, 13, 9, 5 * i), true, i == 0);
  const Insights in = b.finish();
  EXPECT_EQ(groupsOf(in.matchInSession), (std::vector<Group>{{"1", 1, 1},
                                                             {"2-3", 2, 2},
                                                             {"4-6", 3, 3},
                                                             {"7-10", 4, 4},
                                                             {"11+", 2, 2}}));
  EXPECT_EQ(groupsOf(in.afterRun),
            (std::vector<Group>{{"first of session", 1, 1},
                                {"after 1 win", 1, 1},
                                {"after 2 wins", 1, 1},
                                {"after 3+ wins", 9, 9}}));
  EXPECT_EQ(groupsOf(in.hourOfDay), (std::vector<Group>{{"08-12", 12, 12}}));
  EXPECT_EQ(groupsOf(in.dayOfWeek), (std::vector<Group>{{"Wed", 12, 12}}));
}

struct DayCount {
  unsigned day;  // 0 Monday .. 6 Sunday
  int matches;
  int wins;
};

struct VerdictCase {
  const char* name;
  std::vector<DayCount> days;  // fed in this order
  int df;
  bool pattern;
  std::string verdict;
};

// The day_of_week table of matches on the given days of one week.
InsightTable dayTable(const std::vector<DayCount>& week) {
  InsightsBuilder b;
  for (const DayCount& d : week) {
    for (int i = 0; i < d.matches; ++i) {
      b.add(at(2024, 3, 11 + d.day, 12, i), i < d.wins, i == 0);
    }
  }
  return b.finish().dayOfWeek;
}

TEST(InsightsVerdict, FollowsTheTestAndTheGroupSizes) {
  const std::string tooFew = "Too few matches to tell.";
  const std::string perGroup =
      "This shows a pattern, but too few matches per group to name one.";
  const std::vector<VerdictCase> cases = {
      {"all wins", {{0, 20, 20}, {1, 20, 20}}, 0, false, tooFew},
      {"all losses", {{0, 20, 0}, {1, 15, 0}}, 0, false, tooFew},
      {"one group of 10+", {{0, 50, 10}, {1, 9, 9}}, 0, false, tooFew},
      {"small difference",
       {{0, 50, 25}, {1, 50, 27}},
       1,
       false,
       "No clear difference."},
      {"pattern, groups under 30",
       {{0, 29, 29}, {1, 29, 0}},
       1,
       true,
       perGroup},
      {"pattern, one group of 30+",
       {{0, 100, 80}, {1, 20, 2}},
       1,
       true,
       perGroup},
      {"ties name the earlier day",
       {{6, 40, 10}, {0, 40, 10}, {2, 40, 30}, {1, 40, 30}},
       3,
       true,
       "You won 25% (14\xE2\x80\x93"
       "40%) of 40 matches on Mondays, and 75% (60\xE2\x80\x93"
       "86%) of 40 matches on Tuesdays."},
      {"a group under 10 is neither tested nor named",
       {{0, 5, 5}, {1, 40, 10}, {2, 40, 30}},
       1,
       true,
       "You won 25% (14\xE2\x80\x93"
       "40%) of 40 matches on Tuesdays, and 75% (60\xE2\x80\x93"
       "86%) of 40 matches on Wednesdays."},
  };
  for (const VerdictCase& c : cases) {
    const InsightTable table = dayTable(c.days);
    EXPECT_EQ(table.df, c.df) << c.name;
    EXPECT_EQ(table.pattern, c.pattern) << c.name;
    EXPECT_EQ(table.verdict, c.verdict) << c.name;
    EXPECT_EQ(table.finding.has_value(), c.verdict.starts_with("You won"))
        << c.name;
    if (table.df == 0) {
      EXPECT_EQ(table.chi2, 0.0) << c.name;
    }
  }
}

TEST(InsightsVerdict, PatternStartsAtTheCriticalValue) {
  struct Case {
    double chi2;
    int df;
    bool pattern;
  };
  const Case cases[] = {{9.141, 1, true},   {9.1409, 1, false},
                        {14.320, 3, true},  {14.3199, 3, false},
                        {20.249, 6, true},  {20.2489, 6, false},
                        {1000.0, 0, false}, {1000.0, 7, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(showsPattern({c.chi2, c.df}), c.pattern)
        << c.chi2 << " df " << c.df;
  }
}

// A log of `total` matches in sessions of 1 to 20, ten minutes apart, each
// session a day or more after the last at any hour. A match is won when a
// 32-bit draw falls under `threshold(lossesInARow)`, the losses counted
// within the session; std::mt19937's draws are the same on every standard
// library.
template <class Threshold>
Insights play(std::uint32_t seed, int total, Threshold threshold) {
  std::mt19937 gen(seed);
  InsightsBuilder b;
  local_seconds start = at(2024, 1, 1, 0, 0);
  int played = 0;
  while (played < total) {
    start += days{static_cast<int>(1 + gen() % 3)} +
             hours{static_cast<int>(gen() % 24)};
    const int length = static_cast<int>(1 + gen() % 20);
    int losses = 0;
    for (int i = 0; i < length && played < total; ++i, ++played) {
      const bool win = std::uint64_t{gen()} < threshold(losses);
      b.add(start + minutes{10 * i}, win, i == 0);
      losses = win ? 0 : losses + 1;
    }
    start = floor<days>(start + minutes{10 * length});
  }
  return b.finish();
}

constexpr std::uint32_t kSeed = 1616;

TEST(InsightsOnSyntheticLogs, SlumpAfterTwoLossesIsFound) {
  const Insights in = play(kSeed, 4000, [](int losses) {
    const double chance = losses == 2 ? 0.30 : 0.55;
    return static_cast<std::uint64_t>(chance * 4294967296.0);
  });
  const InsightTable& table = in.afterRun;
  ASSERT_TRUE(table.pattern) << table.chi2;
  ASSERT_TRUE(table.finding.has_value());
  EXPECT_EQ(table.verdict, *table.finding);
  std::uint64_t slump = 0;
  for (const InsightGroup& g : table.groups) {
    if (g.label == "after 2 losses") slump = g.matches;
  }
  // Named first, as the lowest rate.
  const std::string named =
      "of " + std::to_string(slump) + " matches after 2 losses in a row, and ";
  EXPECT_NE(table.finding->find(named), std::string::npos) << *table.finding;
}

TEST(InsightsOnSyntheticLogs, FairCoinShowsNoPattern) {
  // Under 2^31: the draw's top bit is clear, a fair coin.
  constexpr std::uint64_t kHalf = std::uint64_t{1} << 31;
  const Insights in = play(kSeed, 4000, [](int) { return kHalf; });
  for (const InsightTable* table : in.tables()) {
    EXPECT_GT(table->df, 0) << table->name;
    EXPECT_FALSE(table->pattern) << table->name << " chi2 " << table->chi2;
    EXPECT_EQ(table->verdict, kNoClearDifference) << table->name;
  }
}

}  // namespace
