// The trends' wording.
#include "outputs/trend_words.h"

#include "figures/statistics.h"
#include "outputs/format.h"
#include "read/log_time.h"
#include "text/numbers.h"

namespace vantrelo::report {

namespace {

bool isRate(std::string_view key) { return key == "win" || key == "mvp"; }

// "from 2026-10-03 on", or by the match's number when it has no time.
std::string fromWhen(const TrendSplit& split) {
  if (split.time) return "from " + formatDate(*split.time) + " on";
  return "from match " + std::to_string(split.match) + " on";
}

}  // namespace

std::string trendTitle(std::string_view key) {
  if (key == "win") return "Win rate";
  if (key == "mvp") return "MVP rate";
  for (const Stat& stat : kStats) {
    if (stat.key == key) return std::string(stat.heading) + " per match";
  }
  return std::string(key);
}

std::string trendMeanText(std::string_view key, double mean) {
  return isRate(key) ? percent(mean) + "%" : fixed(mean, 2);
}

std::string trendLevelText(std::string_view key, const TrendLevel& level) {
  const std::string range =
      isRate(key) ? intervalText(Interval{level.low, level.high})
                  : fixed(level.low, 2) + "–" + fixed(level.high, 2);
  return trendMeanText(key, level.mean) + " (" + range + ")";
}

std::string trendSentence(const StatTrend& trend, std::uint64_t matches) {
  const TrendTest& test = *trend.test;
  const std::string subject = trend.key == "win"   ? "Your win rate"
                              : trend.key == "mvp" ? "Your MVP rate"
                                                   : trendTitle(trend.key);
  const char* moved = test.after.mean > test.before.mean ? " rose" : " fell";
  return subject + moved + " from " + trendLevelText(trend.key, test.before) +
         " to " + trendLevelText(trend.key, test.after) + " " +
         fromWhen(test.split) + " (your last " +
         std::to_string(test.after.matches) + " of " +
         plural(matches, "match", "matches") + ").";
}

std::vector<std::string> trendSentences(const PlaylistTrends& trends) {
  std::vector<std::string> sentences;
  for (const StatTrend& trend : trends.stats) {
    if (trend.test && trend.test->changed) {
      sentences.push_back(trendSentence(trend, trends.matches));
    }
  }
  if (sentences.empty()) sentences.emplace_back(kNoTrendChange);
  return sentences;
}

std::string tooFewForTrends(const Summary& summary) {
  std::string names;
  for (const PlaylistSummary& playlist : summary.playlists) {
    if (playlist.figures.matches == 0 ||
        playlist.figures.matches >= kTrendMinMatches) {
      continue;
    }
    if (!names.empty()) names += ", ";
    names += playlist.name;
  }
  return names;
}

}  // namespace vantrelo::report
