// The trends' words: a changed stat's sentence in each of its shapes (a rise
// or a fall, a rate or a count, dated or numbered), a playlist's verdict,
// what its test can see, and the playlists named as too short to tell.
#include "outputs/trend_words.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "figures/summary.h"
#include "figures/trends.h"

namespace {

using namespace vantrelo::report;

// 21:00 local time, so that two hours more is still the same day, which the one-day block below
// relies on.
LocalTime october3() {
  return LocalTime{std::chrono::local_days{std::chrono::year{2026} /
                                           std::chrono::October / 3}} +
         std::chrono::hours{21};
}

// A tested stat whose levels were (mean, low, high) before and after match
// `split` (dated or not), 2900 matches in all.
StatTrend tested(std::string_view key, TrendLevel before, TrendLevel after,
                 std::optional<LocalTime> time, bool changed = true) {
  TrendTest test;
  test.changed = changed;
  // The split is numbered by the first match after the change, counted from 1: 1204 matches before
  // give match 1205.
  test.split = {before.matches + 1, time};
  test.before = before;
  test.after = after;
  return {key, {}, test};
}

struct SentenceCase {
  const char* shape;
  StatTrend trend;
  const char* sentence;
};

TEST(TrendSentence, ReadsAsTheStatsShapeAsks) {
  // A level is given as matches, mean, low and high. Rates are fractions and turn into whole
  // percent: 0.522 reads 52%, 0.548 reads 55%. Counts keep two decimals; 402.125 is exact in
  // binary, a tie that goes to the even digit, 402.12.
  const std::vector<SentenceCase> cases = {
      {"a count that rose, dated",
       tested("saves", {1204, 1.62, 1.55, 1.69}, {1696, 2.05, 1.97, 2.13},
              october3()),
       "Saves per match rose from 1.62 (1.55–1.69) to 2.05 (1.97–2.13) from "
       "2026-10-03 on (your last 1696 of 2900 matches)."},
      {"a count that fell, at a match with no time",
       tested("demos", {1204, 0.81, 0.74, 0.88}, {1696, 0.47, 0.43, 0.51},
              std::nullopt),
       "Demos per match fell from 0.81 (0.74–0.88) to 0.47 (0.43–0.51) from "
       "match 1205 on (your last 1696 of 2900 matches)."},
      {"the win rate, in whole percent",
       tested("win", {1204, 0.441, 0.412, 0.468}, {1696, 0.522, 0.494, 0.548},
              october3()),
       "Your win rate rose from 44% (41–47%) to 52% (49–55%) from 2026-10-03 "
       "on (your last 1696 of 2900 matches)."},
      {"the MVP rate falling",
       tested("mvp", {1204, 0.204, 0.183, 0.228}, {1696, 0.151, 0.134, 0.169},
              std::nullopt),
       "Your MVP rate fell from 20% (18–23%) to 15% (13–17%) from match 1205 "
       "on (your last 1696 of 2900 matches)."},
      {"the score, two decimals like any count",
       tested("score", {1204, 402.125, 396.5, 407.75},
              {1696, 388.0, 383.25, 392.75}, october3()),
       "Score per match fell from 402.12 (396.50–407.75) to 388.00 "
       "(383.25–392.75) from 2026-10-03 on (your last 1696 of 2900 "
       "matches)."},
  };
  for (const SentenceCase& c : cases) {
    // 2900 is 1204 + 1696, the playlist's whole count; the sentence sets the matches after the
    // split against it.
    EXPECT_EQ(trendSentence(c.trend, 2900), c.sentence) << c.shape;
  }
}

// A block's dates, its level as the sentences write it, and its matches.
TEST(TrendBlockText, DatesABlockByItsDaysOrSaysItHasNoTime) {
  const auto block = [](TrendLevel level, std::optional<LocalTime> first,
                        std::optional<LocalTime> last) {
    TrendBlock b;
    // Assigns the base part in one go, the matches, mean and range, and leaves the block's own two
    // times to the lines below.
    static_cast<TrendLevel&>(b) = level;
    b.first = first;
    b.last = last;
    return b;
  };
  const TrendLevel saves{145, 1.62, 1.55, 1.69};
  // 23:00 on the same day: differing times on one date must give one date, not a span.
  const LocalTime lateThatDay = october3() + std::chrono::hours{2};
  const LocalTime october19 = october3() + std::chrono::days{16};
  // The single untimed match also checks the singular, "1 match", and that whole values still get
  // two decimals.
  const struct {
    const char* shape;
    std::string_view key;
    TrendBlock block;
    const char* text;
  } cases[] = {
      {"played on one day", "saves", block(saves, october3(), lateThatDay),
       "2026-10-03: 1.62 (1.55–1.69), 145 matches"},
      {"played over days", "saves", block(saves, october3(), october19),
       "2026-10-03 to 2026-10-19: 1.62 (1.55–1.69), 145 matches"},
      {"no match with a time", "saves",
       block({1, 2, 0.5, 3.5}, std::nullopt, std::nullopt),
       "No time: 2.00 (0.50–3.50), 1 match"},
      {"a rate, in percent", "win",
       block({30, 0.441, 0.412, 0.468}, october3(), october3()),
       "2026-10-03: 44% (41–47%), 30 matches"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(trendBlockText(c.key, c.block), c.text) << c.shape;
  }
}

PlaylistTrends playlistOf(std::vector<StatTrend> stats) {
  return {11, "Ranked Doubles", 2900, std::move(stats)};
}

TEST(TrendVerdict, NamesOnlyTheChangedStatsInTheListsOrder) {
  const StatTrend win = tested("win", {1204, 0.441, 0.412, 0.468},
                               {1696, 0.522, 0.494, 0.548}, october3());
  const StatTrend saves = tested("saves", {1204, 1.62, 1.55, 1.69},
                                 {1696, 2.05, 1.97, 2.13}, october3());
  // Two kinds must be passed over: a stat whose test found no change, and one with no test at all,
  // whose optional is empty.
  const StatTrend unchanged = tested("goals", {1204, 0.91, 0.85, 0.97},
                                     {1696, 0.95, 0.9, 1.0}, october3(), false);
  const StatTrend flat{"demos", {}, std::nullopt};
  // The unchanged stat sits between the two changed ones, so leaving it out must not disturb their
  // order.
  const std::vector<std::string> sentences =
      trendSentences(playlistOf({win, unchanged, saves, flat}));
  ASSERT_EQ(sentences.size(), 2u);
  EXPECT_EQ(sentences[0], trendSentence(win, 2900));
  EXPECT_EQ(sentences[1], trendSentence(saves, 2900));
}

TEST(TrendVerdict, SaysNoChangeWhenNoStatChanged) {
  const StatTrend unchanged = tested("goals", {1204, 0.91, 0.85, 0.97},
                                     {1696, 0.95, 0.9, 1.0}, october3(), false);
  const StatTrend flat{"demos", {}, std::nullopt};
  // With nothing to report the list holds exactly one sentence rather than being empty.
  EXPECT_EQ(trendSentences(playlistOf({unchanged, flat})),
            std::vector<std::string>{std::string(kNoTrendChange)});
}

// A tested stat whose test can see a step of `step`.
StatTrend seeing(std::string_view key, double step) {
  // Both halves have the same level and nothing changed, as only the detectable step matters here.
  // The helper has filled the optional test, so the step can be written straight into it.
  StatTrend trend =
      tested(key, {1450, 1, 0, 2}, {1450, 1, 0, 2}, october3(), false);
  trend.test->detectable = step;
  return trend;
}

TEST(TrendDetectable, SaysEachStepInTheStatsOwnTerms) {
  // Rates turn into whole points: 0.0949 is 9.49 and reads 9, and 0.012 is 1.2 and reads "1
  // point", in the singular. A step of 1.2 is more than a rate can ever move, so it reads as over
  // 100 points, not 120.
  const struct {
    const char* shape;
    std::string_view key;
    double step;
    const char* text;
  } cases[] = {
      {"a count, two decimals", "saves", 0.6249, "0.62 in saves per match"},
      {"the score, as any count", "score", 45.204, "45.20 in score per match"},
      {"a rate, in whole points", "win", 0.0949, "9 points in your win rate"},
      {"one point", "mvp", 0.012, "1 point in your MVP rate"},
      {"past the whole scale", "win", 1.2, "over 100 points in your win rate"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(trendStepText(c.key, c.step), c.text) << c.shape;
  }
  // The 600 comes from the argument, not from the 2900 matches of the test's two levels.
  EXPECT_EQ(trendDetectableSentence(seeing("saves", 0.6249), 600),
            "A step of 0.62 in saves per match halfway through your 600 "
            "matches shows half the time.");
}

// Every tested stat in the list's order, a stat never varying left out.
TEST(TrendDetectable, ListsEveryTestedStatInOneSentence) {
  const StatTrend flat{"demos", {}, std::nullopt};
  // The stats keep the order of the list, with "or" before the last one; the flat stat between
  // them has no step and adds nothing.
  PlaylistTrends trends =
      playlistOf({seeing("win", 0.0912), seeing("saves", 0.6249), flat,
                  seeing("mvp", 0.071)});
  EXPECT_EQ(trendsDetectableSentence(trends),
            "A step halfway through your 2900 matches shows half the time "
            "when it is 9 points in your win rate, 0.62 in saves per match or "
            "7 points in your MVP rate.");
  // Without any tested stat there is no sentence at all.
  trends.stats = {flat};
  EXPECT_EQ(trendsDetectableSentence(trends), "");
}

TEST(TrendVerdict, NamesThePlaylistsWithSomeButTooFewMatches) {
  const auto played = [](const char* name, std::uint64_t matches) {
    PlaylistSummary playlist{1, name, true, {}};
    playlist.figures.matches = matches;
    return playlist;
  };
  Summary summary;
  // The bounds on both sides: 99 and 1 are named, 100 is enough to be left out, and so is 0, a
  // playlist with no matches.
  summary.playlists = {played("Ranked Duel", 400), played("Casual", 99),
                       played("Ranked Doubles", 100),
                       played("Snow Day, Extra", 1), played("Hoops", 0)};
  // A name's own comma stays inside that name.
  EXPECT_EQ(tooFewForTrends(summary),
            "Too few matches to tell yet: Casual; Snow Day, Extra.");
  // Leaves the playlist of 400 alone, so there is nothing to name and the line is empty.
  summary.playlists.resize(1);
  EXPECT_EQ(tooFewForTrends(summary), "");
}

}  // namespace
