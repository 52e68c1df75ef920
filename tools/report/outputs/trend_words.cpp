// The trends' wording.
#include "outputs/trend_words.h"

#include <cctype>

#include "figures/statistics.h"
#include "outputs/format.h"
#include "read/log_time.h"
#include "text/numbers.h"

namespace vantrelo::report {

namespace {

// "from 2026-10-03 on", or by the match's number when it has no time.
std::string fromWhen(const TrendSplit& split) {
  // `split.time` is optional, so it is tested before being dereferenced; the match number is the
  // fallback for a change whose match carries no time.
  if (split.time) return "from " + formatDate(*split.time) + " on";
  return "from match " + std::to_string(split.match) + " on";
}

}  // namespace

// A rate is a stat of 1 or 0 per match, as the trends' stat list kinds it.
bool trendIsRate(std::string_view key) {
  const TrendStat* stat = findTrendStat(key);
  // A key the stat list doesn't hold gives a null stat and so false, which makes `trendValueText`
  // and `trendLevelText` write it as a count with two decimals.
  return stat && stat->rate();
}

std::string trendTitle(std::string_view key) {
  const TrendStat* stat = findTrendStat(key);
  // An unknown key stands as its own title, so a chart is still labelled.
  return std::string(stat ? stat->title.view() : key);
}

std::string trendHeading(std::string_view key) {
  const TrendStat* stat = findTrendStat(key);
  return std::string(stat ? stat->heading.view() : key);
}

std::string trendLevelText(std::string_view key, const TrendLevel& level) {
  const std::string range =
      trendIsRate(key) ? intervalText(Interval{level.low, level.high})
                       : fixed(level.low, 2) + "–" + fixed(level.high, 2);
  return trendValueText(key, level.mean) + " (" + range + ")";
}

std::string whatATrendMeans() {
  return "A change is dated where your matches before and after differ "
         "most, and its two ranges are those of the two sides of that date "
         "(not a second test: a gradual rise shows as one step); in ranked "
         "play the win rate moves slowly, as matchmaking keeps it near half; "
         "and each playlist is tested on its own, at " +
         familyLevelText() + ".";
}

std::string trendSentence(const StatTrend& trend, std::uint64_t matches) {
  // `trend.test` must be set, since it is dereferenced unchecked; callers come here only after
  // `trend.changed()`.
  const TrendTest& test = *trend.test;
  const TrendStat* stat = findTrendStat(trend.key);
  const std::string subject(stat ? stat->subject.view() : trend.key);
  const char* moved = test.after.mean > test.before.mean ? " rose" : " fell";
  // `matches` has to be the total of the same playlist the trend belongs to, or "your last 1696 of
  // 2900" would compare unrelated counts.
  return subject + moved + " from " + trendLevelText(trend.key, test.before) +
         " to " + trendLevelText(trend.key, test.after) + " " +
         fromWhen(test.split) + " (your last " +
         std::to_string(test.after.matches) + " of " +
         plural(matches, "match", "matches") + ").";
}

std::string trendValueText(std::string_view key, double value) {
  // Rates are held as fractions, so 0.44 becomes "44%", while a count of 1.62 stays "1.62".
  return trendIsRate(key) ? percent(value) + "%" : fixed(value, 2);
}

std::string trendBlockText(std::string_view key, const TrendBlock& block) {
  // A block's first and last times are both there or both not.
  std::string when = "No time";
  if (block.first && block.last) {
    when = formatDate(*block.first);
    const std::string last = formatDate(*block.last);
    // The formatted dates are compared, not the times, so a block played within one day shows a
    // single date instead of "2026-10-03 to 2026-10-03".
    if (last != when) when += " to " + last;
  }
  // The block is passed as a `TrendLevel`, so its mean and range read exactly like the levels in a
  // sentence.
  return when + ": " + trendLevelText(key, block) + ", " +
         plural(block.matches, "match", "matches");
}

std::string trendChartText(const StatTrend& trend, std::uint64_t matches) {
  if (trend.changed()) return trendSentence(trend, matches);
  const std::string mean = trendValueText(trend.key, trendMean(trend));
  // The order of the cases matters: a changed stat has already returned, and one without a test is
  // worded as having the same value in every match. What is left was tested and showed no change.
  if (!trend.test) {
    return trendTitle(trend.key) + ": " + mean + " in every one of your " +
           plural(matches, "match", "matches") + ".";
  }
  return trendTitle(trend.key) + ": no change clear enough to tell from " +
         "chance; " + mean + " over your " +
         plural(matches, "match", "matches") + ".";
}

std::vector<std::string> trendSentences(const PlaylistTrends& trends) {
  std::vector<std::string> sentences;
  for (const StatTrend& trend : trends.stats) {
    if (trend.changed()) {
      sentences.push_back(trendSentence(trend, trends.matches));
    }
  }
  // The result is never empty, so a playlist's section has a verdict even when no stat changed.
  if (sentences.empty()) sentences.emplace_back(kNoTrendChange);
  return sentences;
}

namespace {

// "Your win rate" → "your win rate"; a heading that starts with a capital
// word ("MVP rate") keeps it.
std::string inASentence(std::string_view subject) {
  std::string out(subject);
  // The size check guards `out[1]`, and the casts are needed because a negative `char` is
  // undefined for these functions. In "MVP rate" the second letter is not lower case, so nothing
  // changes.
  if (out.size() > 1 && std::isupper(static_cast<unsigned char>(out[0])) &&
      std::islower(static_cast<unsigned char>(out[1]))) {
    out[0] =
        static_cast<char>(std::tolower(static_cast<unsigned char>(out[0])));
  }
  return out;
}

// "halfway through your 600 matches".
std::string halfway(std::uint64_t matches) {
  return "halfway through your " + plural(matches, "match", "matches");
}

}  // namespace

std::string trendStepText(std::string_view key, double step) {
  const TrendStat* stat = findTrendStat(key);
  const std::string subject =
      " in " + inASentence(stat ? stat->subject.view() : key);
  if (!trendIsRate(key)) return fixed(step, 2) + subject;
  // A step is a fraction here, so 1 is the whole scale of 100 points; counts have already returned
  // in their own unit.
  if (step > 1) return "over 100 points" + subject;
  const std::string points = percent(step);
  // The singular is chosen from the printed text, not from `step`, so the word agrees with the
  // figure the reader sees.
  return points + (points == "1" ? " point" : " points") + subject;
}

std::string trendDetectableSentence(const StatTrend& trend,
                                    std::uint64_t matches) {
  // This needs `trend.test` to be set; the chart's figure checks it before calling.
  return "A step of " + trendStepText(trend.key, trend.test->detectable) + " " +
         halfway(matches) + " shows half the time.";
}

std::string trendsDetectableSentence(const PlaylistTrends& trends) {
  std::vector<std::string> steps;
  for (const StatTrend& trend : trends.stats) {
    // An untested stat has no `detectable` step to read, so it is left out of the list.
    if (trend.test) {
      steps.push_back(trendStepText(trend.key, trend.test->detectable));
    }
  }
  // This return must come before `front()`, which is undefined on an empty vector.
  if (steps.empty()) return {};
  std::string list = steps.front();
  for (std::size_t i = 1; i < steps.size(); ++i) {
    // The last step is joined with "or": with three, i = 1 adds ", " and i = 2 adds " or ", giving
    // "a, b or c". A single step skips the loop.
    list += (i + 1 == steps.size() ? " or " : ", ") + steps[i];
  }
  return "A step " + halfway(trends.matches) +
         " shows half the time when it is " + list + ".";
}

std::string tooFewForTrends(const Summary& summary) {
  std::string names;
  for (const PlaylistSummary& playlist : summary.playlists) {
    // A playlist without a kept match is passed over, not named as having too few; one with
    // exactly `kTrendMinMatches` already has enough.
    if (playlist.figures.matches == 0 ||
        playlist.figures.matches >= kTrendMinMatches) {
      continue;
    }
    // A semicolon between names: a name may hold a comma of its own.
    if (!names.empty()) names += "; ";
    names += playlist.name;
  }
  // Empty text, not a bare opening phrase, is what lets the page's sections leave the line out.
  if (names.empty()) return {};
  return std::string(kTooFewForTrends) + names + ".";
}

}  // namespace vantrelo::report
