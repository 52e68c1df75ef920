// The trends as words, the same in the terminal and on the page: what each
// stat is called, its levels, the sentence of a stat that changed, and what
// such a verdict means.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "figures/summary.h"
#include "figures/trends.h"

namespace vantrelo::report {

// Not "no change": with few or uneven matches a real change may not show.
inline constexpr std::string_view kNoTrendChange =
    "No stat changed clearly enough to tell from chance.";
// Said once wherever the trends' sentences are.
std::string whatATrendMeans();
// Before the names of the playlists with too few matches for trends.
inline constexpr std::string_view kTooFewForTrends =
    "Too few matches to tell yet: ";

// Said once in the page's all-playlists view when no playlist's stat changed.
inline constexpr std::string_view kNoTrendChangeInAny =
    "No stat of any playlist changed clearly enough to tell from chance.";
// Said once wherever the trends' sentences are: one test over the whole
// history sees a change in its latest matches least of all.
inline constexpr std::string_view kLatestMatchesInRecentForm =
    "For your latest matches, see Recent form: a test over the whole history "
    "sees least at its ends.";
// Under the page's trend charts: how to read them.
inline constexpr std::string_view kHowToReadTrendCharts =
    "Each chart runs from your first matches on the left to your latest on "
    "the right. Dot: the mean of a block of consecutive matches; whisker: its "
    "95% range; solid line: the levels before and after a change, dated "
    "above it; dashed line: the mean over all these matches.";

// Whether the stat is a rate (a win, an MVP), written in percent.
bool trendIsRate(std::string_view key);
// What a stat's chart is titled: "Win rate", "Saves per match", "MVP rate".
std::string trendTitle(std::string_view key);
// Its column in a table of the blocks: "Win %", "Saves", "MVP %".
std::string trendHeading(std::string_view key);
// A level as the sentences write it: "1.62 (1.55–1.69)", or for a win or an
// MVP "44% (41–47%)".
std::string trendLevelText(std::string_view key, const TrendLevel& level);

// "Saves per match rose from 1.62 (1.55–1.69) to 2.05 (1.97–2.13) from
// 2026-10-03 on (your last 1696 of 2900 matches)." for a changed stat.
std::string trendSentence(const StatTrend& trend, std::uint64_t matches);
// A mean or a value on a chart's scale as the trends show it: a win's or an
// MVP's rate in whole percent ("44%"), a count per match with two decimals
// ("1.62").
std::string trendValueText(std::string_view key, double value);
// A block of a chart, as its tooltip says it: "2026-10-03 to 2026-10-19:
// 1.62 (1.55–1.69), 145 matches".
std::string trendBlockText(std::string_view key, const TrendBlock& block);
// What a stat's chart shows, for those who cannot see it: a changed stat's
// sentence, else its mean over all `matches`.
std::string trendChartText(const StatTrend& trend, std::uint64_t matches);

// A playlist's verdict: a sentence per changed stat, in the stats' order,
// or kNoTrendChange.
std::vector<std::string> trendSentences(const PlaylistTrends& trends);

// A step in a stat: "0.62 in saves per match", for a rate in points, "9
// points in your win rate" (past the whole scale, "over 100 points").
std::string trendStepText(std::string_view key, double step);
// Under a tested stat's chart, what its test can see: "A step of 0.62 in
// saves per match halfway through your 600 matches shows half the time."
std::string trendDetectableSentence(const StatTrend& trend,
                                    std::uint64_t matches);
// The same for every tested stat of a playlist in one sentence, as the
// text says it: "A step halfway through your 600 matches shows half the
// time when it is 9 points in your win rate, 0.21 in goals per match … or
// 7 points in your MVP rate."; empty when no stat was tested.
std::string trendsDetectableSentence(const PlaylistTrends& trends);

// The line naming `summary`'s playlists with kept matches but too few for
// trends, in its order ("Too few matches to tell yet: Casual; Ranked
// Duel."); empty when none.
std::string tooFewForTrends(const Summary& summary);

}  // namespace vantrelo::report
