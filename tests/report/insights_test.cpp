// The win-rate tables: which group each match lands in, as the summary
// counts its session, when a table shows a pattern, the groups its finding
// names and the sentence it then gets; the stop rules' tables and their own
// figures; an empty group in the JSON.
#include "figures/insights.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "figures/collect.h"
#include "figures/summary.h"
#include "outputs/format.h"
#include "outputs/json_output.h"
#include "outputs/text_output.h"

namespace {

using namespace vantrelo::report;
using namespace std::chrono;

using Group = std::tuple<std::string, std::uint64_t, std::uint64_t>;

local_seconds at(int y, unsigned m, unsigned d, int hh, int mm, int ss = 0) {
  return local_days{year{y} / month{m} / day{d}} + hours{hh} + minutes{mm} +
         seconds{ss};
}

// Matches fed to a summary as the reader gives them: a match without a time
// sits at the place of the one before it. Sessions break at 60 minutes.
class Log {
 public:
  struct Row {
    std::optional<local_seconds> time;
    bool win;
    std::int32_t playlist = 11;
    std::int32_t rating = kNoRating;
    bool ranked = true;
  };
  void add(const Row& row) {
    Match match;
    match.time = row.time;
    if (row.time) place_ = row.time;
    match.sortTime = place_;
    match.win = row.win;
    match.playlistId = row.playlist;
    match.rating = row.rating;
    match.ranked = row.ranked;
    builder_.add(match);
  }
  void add(std::optional<local_seconds> time, bool win) { add({time, win}); }
  Summary finish() { return builder_.finish(0); }

 private:
  SummaryBuilder builder_{minutes{60}};
  std::optional<local_seconds> place_;
};

// Label, matches and wins of each group, as listed.
std::vector<Group> groupsOf(const Summary& summary, std::string_view name) {
  std::vector<Group> out;
  for (const InsightGroup& g : tableNamed(summary.insights, name).groups) {
    out.emplace_back(std::string(g.label), g.matches, g.wins);
  }
  return out;
}

TEST(InsightsGrouping, HandCountedFixture) {
  Log log;
  // Alone at the start, without a time: a session of its own, in no timed
  // table, played in both stop rules.
  log.add(std::nullopt, false);
  // A Sunday: 03:59 and 04:00 fall in different blocks; the untimed loss
  // still makes 04:30 "after 1 loss" and number 4, and starts the run of
  // losses that the stop rules count.
  log.add(at(2024, 3, 10, 3, 59), true);
  log.add(at(2024, 3, 10, 4, 0), true);
  log.add(std::nullopt, false);
  log.add(at(2024, 3, 10, 4, 30), false);
  log.add(at(2024, 3, 10, 5, 0), false);
  log.add(at(2024, 3, 10, 5, 20), false);
  log.add(at(2024, 3, 10, 5, 40), true);
  // A new session: the win before it starts no run here; it runs past
  // midnight.
  log.add(at(2024, 3, 11, 23, 15), false);
  log.add(at(2024, 3, 11, 23, 59, 59), true);
  log.add(at(2024, 3, 12, 0, 0), true);
  log.add(at(2024, 3, 12, 18, 0), true);
  const Summary s = log.finish();

  EXPECT_EQ(groupsOf(s, "after_run"),
            (std::vector<Group>{{"first of session", 3, 2},
                                {"after 1 loss", 2, 1},
                                {"after 2 losses", 1, 0},
                                {"after 3+ losses", 2, 1},
                                {"after 1 win", 2, 2}}));
  EXPECT_EQ(groupsOf(s, "match_in_session"),
            (std::vector<Group>{
                {"1", 3, 2}, {"2-3", 3, 3}, {"4-6", 3, 0}, {"7-10", 1, 1}}));
  EXPECT_EQ(
      groupsOf(s, "hour_of_day"),
      (std::vector<Group>{
          {"00-04", 2, 2}, {"04-08", 5, 2}, {"16-20", 1, 1}, {"20-24", 2, 1}}));
  EXPECT_EQ(groupsOf(s, "day_of_week"),
            (std::vector<Group>{{"Mon", 2, 1}, {"Tue", 2, 2}, {"Sun", 6, 3}}));
  EXPECT_EQ(groupsOf(s, "stop_at_2_losses"),
            (std::vector<Group>{{"skipped", 3, 1}, {"played", 9, 5}}));
  EXPECT_EQ(groupsOf(s, "stop_at_3_losses"),
            (std::vector<Group>{{"skipped", 2, 1}, {"played", 10, 5}}));
  for (const InsightTable& table : s.insights) {
    EXPECT_EQ(table.df, 0) << table.name();
    EXPECT_EQ(verdictText(table), kTooFewToTell) << table.name();
    EXPECT_TRUE(table.groups.front().tooSmallToWeigh()) << table.name();
  }
}

TEST(InsightsGrouping, LongSessionFillsEveryNumberGroupAndLongRunsCap) {
  Log log;
  for (int i = 0; i < 12; ++i) log.add(at(2024, 3, 13, 9, 5 * i), true);
  const Summary s = log.finish();
  EXPECT_EQ(groupsOf(s, "match_in_session"),
            (std::vector<Group>{{"1", 1, 1},
                                {"2-3", 2, 2},
                                {"4-6", 3, 3},
                                {"7-10", 4, 4},
                                {"11+", 2, 2}}));
  EXPECT_EQ(groupsOf(s, "after_run"),
            (std::vector<Group>{{"first of session", 1, 1},
                                {"after 1 win", 1, 1},
                                {"after 2 wins", 1, 1},
                                {"after 3+ wins", 9, 9}}));
  EXPECT_EQ(groupsOf(s, "hour_of_day"),
            (std::vector<Group>{{"08-12", 12, 12}}));
  EXPECT_EQ(groupsOf(s, "day_of_week"), (std::vector<Group>{{"Wed", 12, 12}}));
  // Never a loss: nothing skipped, and the empty group is still listed.
  EXPECT_EQ(groupsOf(s, "stop_at_2_losses"),
            (std::vector<Group>{{"skipped", 0, 0}, {"played", 12, 12}}));
}

TEST(InsightsGrouping, EveryTableIsListedOnceInItsDefinitionsOrder) {
  const Summary s = Log().finish();
  ASSERT_EQ(s.insights.size(), kInsightTables.size());
  for (std::size_t i = 0; i < kInsightTables.size(); ++i) {
    EXPECT_EQ(s.insights[i].definition, &kInsightTables[i]);
  }
  EXPECT_THROW(tableNamed(s.insights, "no_such_table"), std::out_of_range);
}

struct DayCount {
  unsigned day;  // 0 Monday .. 6 Sunday
  int matches;
  int wins;
};

// The day_of_week table of matches on the given days of one week, a
// session each day.
InsightTable dayTable(const std::vector<DayCount>& week) {
  Log log;
  for (const DayCount& d : week) {
    for (int i = 0; i < d.matches; ++i) {
      log.add(at(2024, 3, 11 + d.day, 12, i), i < d.wins);
    }
  }
  return tableNamed(log.finish().insights, "day_of_week");
}

struct VerdictCase {
  const char* name;
  std::vector<DayCount> days;  // fed in this order
  int df;
  bool pattern;
  std::string verdict;
};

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
      {"pattern, groups of exactly 30 are named",
       {{0, 30, 5}, {1, 30, 25}},
       1,
       true,
       "You won 17% (7\xE2\x80\x93"
       "34%) of 30 matches on Mondays, and 83% (66\xE2\x80\x93"
       "93%) of 30 matches on Tuesdays."},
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
    EXPECT_EQ(verdictText(table), c.verdict) << c.name;
    EXPECT_EQ(table.finding.has_value(), c.verdict.starts_with("You won"))
        << c.name;
    if (table.df == 0) {
      EXPECT_EQ(table.chi2, 0.0) << c.name;
    }
  }
}

// The label marks exactly the groups the test leaves out: 9 matches are too
// small to weigh, 10 are weighed, in the table and in the text.
TEST(InsightsVerdict, TooSmallToWeighIsExactlyWhatTheTestLeavesOut) {
  const InsightTable table = dayTable({{0, 9, 0}, {1, 10, 0}, {2, 10, 10}});
  EXPECT_EQ(table.df, 1);
  ASSERT_EQ(table.groups.size(), 3u);
  EXPECT_TRUE(table.groups[0].tooSmallToWeigh());
  EXPECT_FALSE(table.groups[1].tooSmallToWeigh());
  EXPECT_FALSE(table.groups[2].tooSmallToWeigh());

  Log log;
  for (int i = 0; i < 9; ++i) log.add(at(2024, 3, 11, 12, i), false);
  for (int i = 0; i < 10; ++i) log.add(at(2024, 3, 12, 12, i), false);
  const std::string text = summaryText(log.finish());
  EXPECT_NE(text.find("  Mon   0–9  0.0%  0–30%  too small to weigh\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("  Tue  0–10  0.0%  0–28%\n"), std::string::npos) << text;
}

// The family of tables is tested at 1% together, so each table at 1% over
// the number of tables: the upper points of chi-square.
TEST(InsightsVerdict, CriticalValuesShareTheFamilysLevel) {
  struct Case {
    int df;
    std::size_t tables;
    double critical;
  };
  const Case cases[] = {{1, 4, 9.1406},  {2, 4, 11.9829}, {3, 4, 14.3203},
                        {4, 4, 16.4239}, {5, 4, 18.3856}, {6, 4, 20.2494},
                        {1, 6, 9.8846},  {6, 6, 21.2318}};
  for (const Case& c : cases) {
    EXPECT_NEAR(tableCritical(c.df, c.tables), c.critical, 5e-5)
        << "df " << c.df << ", " << c.tables << " tables";
  }
}

TEST(InsightsVerdict, PatternStartsAtTheCriticalValue) {
  struct Case {
    double chi2;
    int df;
    bool pattern;
  };
  // The six tables shown today.
  const Case cases[] = {{9.8847, 1, true},  {9.8846, 1, false},
                        {15.1832, 3, true}, {15.1831, 3, false},
                        {21.2319, 6, true}, {21.2318, 6, false},
                        {1000.0, 0, false}};
  ASSERT_EQ(kInsightTables.size(), 6u);
  for (const Case& c : cases) {
    EXPECT_EQ(showsPattern({c.chi2, c.df}), c.pattern)
        << c.chi2 << " df " << c.df;
  }
  // Four tables: the values before the stop rules joined.
  EXPECT_TRUE(showsPattern({9.1407, 1}, 4));
  EXPECT_FALSE(showsPattern({9.1405, 1}, 4));
  EXPECT_TRUE(showsPattern({20.2495, 6}, 4));
  EXPECT_FALSE(showsPattern({20.2493, 6}, 4));
}

// The level is shared by every table in use: Mondays 4 of 40 against
// Tuesdays 16 of 40 is a chi-square of 9.6 at df 1, a pattern were it shared
// by four tables (9.14) but not by the six shown (9.88).
TEST(InsightsVerdict, TheLevelIsSharedByEveryTableInUse) {
  const InsightTable table = dayTable({{0, 40, 4}, {1, 40, 16}});
  ASSERT_EQ(table.df, 1);
  EXPECT_NEAR(table.chi2, 9.6, 1e-9);
  EXPECT_FALSE(table.pattern);
  EXPECT_EQ(table.verdict(), Verdict::kNoClearDifference);
  EXPECT_EQ(verdictText(table), kNoClearDifference);
}

// A log of `total` matches in sessions of 1 to 20, ten minutes apart, each
// session a day or more after the last at any hour. A match is won when a
// 32-bit draw falls under `threshold(lossesInARow)`, the losses counted
// within the session; std::mt19937's draws are the same on every standard
// library. Also the results, session by session.
struct Played {
  Summary summary;
  std::vector<std::vector<bool>> sessions;
};

template <class Threshold>
Played play(std::uint32_t seed, int total, Threshold threshold) {
  std::mt19937 gen(seed);
  Log log;
  Played out;
  local_seconds start = at(2024, 1, 1, 0, 0);
  int played = 0;
  while (played < total) {
    start += days{static_cast<int>(1 + gen() % 3)} +
             hours{static_cast<int>(gen() % 24)};
    const int length = static_cast<int>(1 + gen() % 20);
    int losses = 0;
    out.sessions.emplace_back();
    for (int i = 0; i < length && played < total; ++i, ++played) {
      const bool win = std::uint64_t{gen()} < threshold(losses);
      log.add(start + minutes{10 * i}, win);
      out.sessions.back().push_back(win);
      losses = win ? 0 : losses + 1;
    }
    start = floor<days>(start + minutes{10 * length});
  }
  out.summary = log.finish();
  return out;
}

// The stop rule counted again from the results: skipped and played matches
// and wins, and the sessions with a match skipped.
struct StopCount {
  std::uint64_t skipped = 0, skippedWins = 0, played = 0, playedWins = 0;
  std::uint64_t sessions = 0;
};

StopCount stopCount(const std::vector<std::vector<bool>>& sessions, int k) {
  StopCount c;
  for (const std::vector<bool>& session : sessions) {
    int run = 0;
    bool stopped = false;
    bool counted = false;
    for (const bool win : session) {
      if (stopped) {
        ++c.skipped;
        c.skippedWins += win;
        if (!counted) ++c.sessions;
        counted = true;
      } else {
        ++c.played;
        c.playedWins += win;
      }
      run = win ? 0 : run + 1;
      stopped = stopped || run >= k;
    }
  }
  return c;
}

constexpr std::uint32_t kSeed = 1616;

TEST(InsightsOnSyntheticLogs, SlumpAfterTwoLossesIsFound) {
  const Played log = play(kSeed, 4000, [](int losses) {
    const double chance = losses == 2 ? 0.30 : 0.55;
    return static_cast<std::uint64_t>(chance * 4294967296.0);
  });
  const InsightTable& table = tableNamed(log.summary.insights, "after_run");
  ASSERT_TRUE(table.pattern) << table.chi2;
  ASSERT_TRUE(table.finding.has_value());
  EXPECT_EQ(verdictText(table), findingText(table));
  // Named first, as the lowest rate.
  EXPECT_EQ(table.groups[table.finding->first].label, "after 2 losses");
  const InsightGroup* slump = table.group("after 2 losses");
  ASSERT_NE(slump, nullptr);
  const std::string named = "of " + std::to_string(slump->matches) +
                            " matches after 2 losses in a row, and ";
  EXPECT_NE(findingText(table).find(named), std::string::npos)
      << findingText(table);
}

// After two losses in a row the chance falls and stays low for the session:
// the stop rules see it, with the figures counted again here.
TEST(InsightsOnSyntheticLogs, StopRulesAgreeWithAnIndependentCount) {
  const Played log = play(kSeed, 4000, [](int losses) {
    const double chance = losses >= 2 ? 0.30 : 0.55;
    return static_cast<std::uint64_t>(chance * 4294967296.0);
  });
  for (const int k : {2, 3}) {
    const std::string name = "stop_at_" + std::to_string(k) + "_losses";
    const InsightTable& table = tableNamed(log.summary.insights, name);
    const StopCount c = stopCount(log.sessions, k);
    EXPECT_EQ(groupsOf(log.summary, name),
              (std::vector<Group>{{"skipped", c.skipped, c.skippedWins},
                                  {"played", c.played, c.playedWins}}));
    ASSERT_TRUE(table.stopRule.has_value());
    EXPECT_EQ(table.stopRule->sessions, c.sessions) << name;
    EXPECT_DOUBLE_EQ(table.stopRule->share,
                     static_cast<double>(c.skipped) / 4000.0);
    ASSERT_TRUE(table.pattern) << name << " chi2 " << table.chi2;
    ASSERT_TRUE(table.finding.has_value()) << verdictText(table);
    const std::string finding = findingText(table);
    const std::string opening =
        "Had you stopped each session at " + std::to_string(k) +
        " losses in a row, you would have skipped " +
        std::to_string(c.skipped) + " matches in " +
        std::to_string(c.sessions) + " sessions. You won ";
    EXPECT_TRUE(finding.starts_with(opening)) << finding;
    // No ratings in this log: nothing moved.
    EXPECT_TRUE(finding.ends_with(
        " of the rest; in ranked play they moved your ratings by 0."))
        << finding;
  }
}

TEST(InsightsOnSyntheticLogs, FairCoinShowsNoPattern) {
  // Under 2^31: the draw's top bit is clear, a fair coin.
  constexpr std::uint64_t kHalf = std::uint64_t{1} << 31;
  const Played log = play(kSeed, 4000, [](int) { return kHalf; });
  for (const InsightTable& table : log.summary.insights) {
    EXPECT_GT(table.df, 0) << table.name();
    EXPECT_FALSE(table.pattern) << table.name() << " chi2 " << table.chi2;
    EXPECT_EQ(verdictText(table), kNoClearDifference) << table.name();
  }
}

// Hand-counted: a session that reaches two losses in a row twice, one that
// never does, one whose second loss in a row is its last match, a skipped
// match without a rating, a skipped match with no rating known before it in
// its playlist, and casual play, whose ratings count for nothing.
TEST(InsightsStopRules, HandCountedFixture) {
  Log log;
  constexpr std::int32_t kNone = kNoRating;
  using Row = Log::Row;
  // Never two losses in a row; the casual rating read here comes before.
  log.add(Row{at(2024, 3, 1, 20, 0), true, 6, 480, false});
  log.add(Row{at(2024, 3, 1, 20, 10), false, 11, kNone});
  log.add(Row{at(2024, 3, 1, 20, 20), true, 11, kNone});
  log.add(Row{at(2024, 3, 1, 20, 30), false, 11, kNone});
  log.add(Row{at(2024, 3, 1, 20, 40), true, 11, kNone});
  // Two losses in a row at the third match; three at the seventh.
  log.add(Row{at(2024, 3, 2, 20, 0), true, 11, 1000});
  log.add(Row{at(2024, 3, 2, 20, 10), false, 11, 990});
  log.add(Row{at(2024, 3, 2, 20, 20), false, 11, 980});
  log.add(Row{at(2024, 3, 2, 20, 30), true, 11, 995});        // +15
  log.add(Row{at(2024, 3, 2, 20, 40), false, 13, 700});       // none before
  log.add(Row{std::nullopt, false, 11, kNone});               // no rating
  log.add(Row{at(2024, 3, 2, 21, 0), false, 13, 690});        // -10
  log.add(Row{at(2024, 3, 2, 21, 10), true, 6, 500, false});  // casual
  log.add(Row{at(2024, 3, 2, 21, 20), true, 11, 1003});       // +8
  // The second loss in a row is the last match: nothing skipped.
  log.add(Row{at(2024, 3, 3, 20, 0), true, 11, kNone});
  log.add(Row{at(2024, 3, 3, 20, 10), false, 11, kNone});
  log.add(Row{at(2024, 3, 3, 20, 20), false, 11, kNone});
  // One match skipped, no rating.
  log.add(Row{at(2024, 3, 4, 20, 0), false, 11, kNone});
  log.add(Row{at(2024, 3, 4, 20, 10), false, 11, kNone});
  log.add(Row{at(2024, 3, 4, 20, 20), true, 11, kNone});
  const Summary s = log.finish();

  EXPECT_EQ(groupsOf(s, "stop_at_2_losses"),
            (std::vector<Group>{{"skipped", 7, 4}, {"played", 13, 5}}));
  EXPECT_EQ(groupsOf(s, "stop_at_3_losses"),
            (std::vector<Group>{{"skipped", 2, 2}, {"played", 18, 7}}));
  const StopRuleFigures two =
      *tableNamed(s.insights, "stop_at_2_losses").stopRule;
  const StopRuleFigures three =
      *tableNamed(s.insights, "stop_at_3_losses").stopRule;
  EXPECT_EQ(two.sessions, 2u);
  EXPECT_EQ(two.ratingChange, 15 - 10 + 8);
  EXPECT_DOUBLE_EQ(two.share, 7.0 / 20.0);
  EXPECT_EQ(three.sessions, 1u);
  EXPECT_EQ(three.ratingChange, 8);
  EXPECT_DOUBLE_EQ(three.share, 2.0 / 20.0);
  // Too few for any test; the text lists both groups all the same.
  const std::string text = summaryText(s);
  EXPECT_NE(text.find("If you had stopped at 3 losses in a row\n"
                      "  skipped   2–0  100.0%  34–100%  too small to weigh\n"
                      "  played   7–11   38.9%   20–61%\n"
                      "  Too few matches to tell.\n"),
            std::string::npos)
      << text;
}

// Sessions a day apart, each a string of results ("LLW"), in one ranked
// playlist whose rating moves 10 up with a win and 10 down with a loss.
Summary sessionsOf(const std::vector<std::string>& sessions) {
  Log log;
  std::int32_t rating = 1000;
  for (std::size_t d = 0; d < sessions.size(); ++d) {
    const std::string& results = sessions[d];
    for (std::size_t i = 0; i < results.size(); ++i) {
      const bool win = results[i] == 'W';
      rating += win ? 10 : -10;
      log.add(Log::Row{
          at(2024, 1, 1, 20, static_cast<int>(i)) + days{static_cast<int>(d)},
          win, 11, rating});
    }
  }
  return log.finish();
}

// A stop rule names its groups only when both are large enough to: the
// skipped matches from exactly 30, the played ones not under 30 (though
// weighed from 10). Its sentence puts each figure in its place, the count
// of sessions with the plural rule.
TEST(InsightsStopRules, FindingNeedsBothGroupsLargeEnoughToName) {
  struct Case {
    const char* name;
    std::vector<std::string> sessions;
    Verdict verdict;
    std::string text;
  };
  // One session cut short after 2 losses, its last 30 matches all won,
  // beside 14 sessions that never lose twice in a row: 30 skipped in 1
  // session, 14 of 30 played won.
  std::vector<std::string> oneCutShort(14, "WL");
  oneCutShort.push_back("LL" + std::string(30, 'W'));
  const std::vector<Case> cases = {
      {"30 skipped in one session, 30 played", oneCutShort, Verdict::kFinding,
       "Had you stopped each session at 2 losses in a row, you would have "
       "skipped 30 matches in 1 session. You won 100% (89\xE2\x80\x93"
       "100%) of them and 47% (30\xE2\x80\x93"
       "64%) of the rest; in ranked play they moved your ratings by +300."},
      {"40 skipped, only 20 played", std::vector<std::string>(10, "LLWWWW"),
       Verdict::kTooFewPerGroup, std::string(kTooFewPerGroup)},
  };
  for (const Case& c : cases) {
    const Summary summary = sessionsOf(c.sessions);
    const InsightTable& table =
        tableNamed(summary.insights, "stop_at_2_losses");
    ASSERT_TRUE(table.pattern) << c.name << " chi2 " << table.chi2;
    EXPECT_EQ(table.verdict(), c.verdict) << c.name;
    EXPECT_EQ(verdictText(table), c.text) << c.name;
  }
}

// A group with no matches has no win rate in the JSON, as a playlist with
// none has not; its range is still the whole of 0 to 1, as the page shows.
TEST(InsightsJson, AnEmptyGroupHasNoWinRate) {
  PlayerReport player;
  player.summary = sessionsOf({std::string(12, 'W')});
  const auto json =
      playersJson({player}, minutes{60}, false, at(2024, 2, 1, 0, 0));
  const auto& groups =
      json["players"][0]["insights"]["stop_at_2_losses"]["groups"];
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0]["group"], "skipped");
  EXPECT_EQ(groups[0]["matches"], 0);
  EXPECT_TRUE(groups[0]["win_rate"].is_null()) << groups[0];
  EXPECT_EQ(groups[0]["low"], 0.0);
  EXPECT_EQ(groups[0]["high"], 1.0);
  EXPECT_EQ(groups[1]["matches"], 12);
  EXPECT_EQ(groups[1]["win_rate"], 1.0);
}

}  // namespace
