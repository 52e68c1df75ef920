// Recent form's words: a stat's sentence as a rate and as a count, what a
// period says when too small, when nothing moved and when some stats did,
// and a difference with its range, in points for a rate, or without one.
#include "outputs/recent_words.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "figures/recent.h"

namespace {

using namespace vantrelo::report;

// Taken by position, so the words expected below (7 days, 30 days, 100 matches) hold only while
// the table keeps this order.
constexpr RecentPeriodRule kWeek = kRecentPeriods[0];
constexpr RecentPeriodRule kMonth = kRecentPeriods[1];
constexpr RecentPeriodRule kHundred = kRecentPeriods[2];

// `before` comes ahead of `period` here, the reverse of the struct's fields; both are TrendLevel,
// so swapped arguments would compile and only flip the sign. The default range spans 0 whatever
// the verdict, so a test that relies on it also shows that its words don't take their direction
// from the range.
RecentStat statOf(std::string_view key, TrendLevel before, TrendLevel period,
                  RecentVerdict verdict,
                  std::optional<Interval> range = Interval{-1, 1}) {
  return {.key = key,
          .period = period,
          .before = before,
          .difference = period.mean - before.mean,
          .range = range,
          .verdict = verdict};
}

// The last three figures of each level are its mean, low end and high end, the ones the sentence
// prints.
const RecentStat kSavesUp = statOf("saves", {600, 1.55, 1.50, 1.60},
                                   {100, 2.21, 1.98, 2.44}, RecentVerdict::kUp);
const RecentStat kWinDown =
    statOf("win", {600, 0.52, 0.5, 0.54}, {100, 0.38, 0.30, 0.47},
           RecentVerdict::kDown);
// The mean does differ, by 0.02, but the verdict is kCantTell, so this stat must be passed over
// wherever moved stats are named.
const RecentStat kGoalsFlat =
    statOf("goals", {600, 0.9, 0.85, 0.95}, {100, 0.92, 0.8, 1.04},
           RecentVerdict::kCantTell);

struct SentenceCase {
  RecentStat stat;
  RecentPeriodRule rule;
  const char* sentence;
};

// A count keeps two decimals, while a rate becomes whole percent with the sign only after the
// range's upper end: 0.38 with 0.30 to 0.47 reads 38% (30–47%).
TEST(RecentSentence, NamesTheStatBothLevelsAndWhichWayItWent) {
  for (const SentenceCase& c : {
           SentenceCase{kSavesUp, kHundred,
                        "Saves per match: 2.21 (1.98–2.44) in your last 100 "
                        "matches, up from 1.55 (1.50–1.60) before."},
           SentenceCase{kWinDown, kMonth,
                        "Win rate: 38% (30–47%) in your last 30 days, down "
                        "from 52% (50–54%) before."},
       }) {
    EXPECT_EQ(recentSentence(c.stat, c.rule), c.sentence);
  }
}

// Fields not set here, the rating change among them, keep their defaults. Passing nullopt as
// `stats` stands for a period too small to weigh.
RecentPeriod periodOf(RecentPeriodRule rule, std::size_t matches,
                      std::size_t before,
                      std::optional<std::vector<RecentStat>> stats) {
  RecentPeriod period;
  period.rule = rule;
  period.matches = matches;
  period.beforeMatches = before;
  period.stats = std::move(stats);
  return period;
}

struct PeriodCase {
  const char* shape;
  RecentPeriod period;
  std::vector<std::string> sentences;
};

// The cases without stats have counts that really fall short of 10 in the period or 30 before it.
// The matches before are mentioned only when the period itself has enough: 12 with 29 before names
// both, 1 with 0 before only the 1. The last case builds its expected text with recentSentence, so
// it checks which stats are chosen and their order, not the wording.
TEST(RecentSentences, SayWhatEachPeriodShows) {
  for (const PeriodCase& c : {
           PeriodCase{"too few in it",
                      periodOf(kWeek, 9, 400, std::nullopt),
                      {"9 matches in your last 7 days; too few to tell."}},
           PeriodCase{"one match",
                      periodOf(kHundred, 1, 0, std::nullopt),
                      {"1 match in your last 100 matches; too few to tell."}},
           PeriodCase{"too few before it",
                      periodOf(kWeek, 12, 29, std::nullopt),
                      {"12 matches in your last 7 days, 29 before them; too "
                       "few to tell."}},
           PeriodCase{"nothing moved",
                      periodOf(kHundred, 100, 500, {{kGoalsFlat}}),
                      {"Nothing you can tell from chance in your last 100 "
                       "matches."}},
           PeriodCase{
               "two moved, in the stats' order",
               periodOf(kHundred, 100, 500, {{kWinDown, kGoalsFlat, kSavesUp}}),
               {recentSentence(kWinDown, kHundred),
                recentSentence(kSavesUp, kHundred)}},
       }) {
    EXPECT_EQ(recentSentences(c.period), c.sentences) << c.shape;
  }
}

struct DifferenceCase {
  RecentStat stat;
  const char* text;
};

// The ends of the levels are 0 where the text doesn't show them. A rate's difference is in points,
// 0.40 - 0.52 giving -12, with the singular for +1. An end of -0.004 rounds to 0.00 and must lose
// its minus sign. Without a range the difference is still shown, with the reason in its place.
TEST(RecentDifference, ShowsItsRangeInTheStatsTerms) {
  for (const DifferenceCase& c : {
           DifferenceCase{statOf("saves", {600, 1.55, 0, 0}, {100, 2.21, 0, 0},
                                 RecentVerdict::kUp, Interval{0.31, 1.01}),
                          "+0.66 (+0.31 to +1.01)"},
           DifferenceCase{statOf("win", {600, 0.52, 0, 0}, {100, 0.40, 0, 0},
                                 RecentVerdict::kDown, Interval{-0.2, -0.04}),
                          "-12 points (-20 to -4)"},
           DifferenceCase{
               statOf("saves", {600, 1.0, 0, 0}, {100, 1.0, 0, 0},
                      RecentVerdict::kCantTell, Interval{-0.004, 0.3}),
               "0.00 (0.00 to +0.30)"},
           DifferenceCase{
               statOf("mvp", {600, 0.2, 0, 0}, {100, 0.21, 0, 0},
                      RecentVerdict::kCantTell, Interval{-0.05, 0.07}),
               "+1 point (-5 to +7)"},
           DifferenceCase{statOf("demos", {600, 0, 0, 0}, {100, 1, 1, 1},
                                 RecentVerdict::kCantTell, std::nullopt),
                          "+1.00 (no spread to weigh)"},
       }) {
    EXPECT_EQ(recentDifferenceText(c.stat), c.text);
  }
}

// The period has no stats, yet its rating change is still told: the two are independent. Without a
// change the text is empty, and a gain carries an explicit plus sign.
TEST(RecentRatingText, SaysTheChangeOverThePeriodOrNothing) {
  RecentPeriod period = periodOf(kWeek, 30, 300, std::nullopt);
  EXPECT_EQ(recentRatingText(period), "");
  period.ratingChange = 23;
  EXPECT_EQ(recentRatingText(period), "Rating +23 over your last 7 days.");
  period.ratingChange = -8;
  EXPECT_EQ(recentRatingText(period), "Rating -8 over your last 7 days.");
}

// The card's line: what moved, in the stats' order, the first two named and
// the rest counted so the line stays one line of the card.
TEST(RecentCardLine, NamesWhatMovedAndCountsTheRest) {
  const RecentStat mvpUp = statOf("mvp", {600, 0.2, 0.18, 0.22},
                                  {100, 0.4, 0.3, 0.5}, RecentVerdict::kUp);
  const RecentStat goalsDown =
      statOf("goals", {600, 0.9, 0.85, 0.95}, {100, 0.5, 0.4, 0.6},
             RecentVerdict::kDown);
  // `line` is nullopt where the card shows nothing, which covers both a period too small to weigh
  // and one where nothing moved; recentSentences tells those two apart.
  struct Case {
    const char* shape;
    RecentPeriod period;
    std::optional<std::string> line;
  };
  // In the last case four of five stats moved: win rate and goals are named, the flat goals entry
  // is neither named nor counted, and 4 - 2 leaves +2 more. The order is that of the list, not of
  // the size of the change.
  for (const Case& c : {
           Case{"too few to weigh", periodOf(kMonth, 9, 400, std::nullopt),
                std::nullopt},
           Case{"nothing moved", periodOf(kMonth, 40, 400, {{kGoalsFlat}}),
                std::nullopt},
           Case{"one up", periodOf(kMonth, 40, 400, {{kGoalsFlat, kSavesUp}}),
                "Last 30 days: saves up"},
           Case{"an initialism keeps its capitals",
                periodOf(kMonth, 40, 400, {{kWinDown, mvpUp}}),
                "Last 30 days: win rate down, MVP rate up"},
           Case{"more than the card names",
                periodOf(kMonth, 40, 400,
                         {{kWinDown, goalsDown, kGoalsFlat, kSavesUp, mvpUp}}),
                "Last 30 days: win rate down, goals down, +2 more"},
       }) {
    EXPECT_EQ(recentCardLine(c.period), c.line) << c.shape;
  }
}

}  // namespace
