// Recent form's wording.
#include "outputs/recent_words.h"

#include <algorithm>
#include <cctype>

#include "outputs/format.h"
#include "outputs/trend_words.h"
#include "text/numbers.h"

namespace vantrelo::report {

namespace {

// A difference or an end of its range in the stat's own terms.
std::string signedValue(std::string_view key, double value) {
  // Turns a recent period's figures into English sentences and cells. The period's names all build
  // on recentPeriodLength, so a rule is worded alike wherever it appears. Whether stats is set
  // parts a weighed period from one with too few matches: recentSentences words both cases, while
  // recentCardLine gives nothing unless a stat moved. trendIsRate decides between percentage
  // points and plain numbers. What comes back is plain text, which the page's code must escape.
  return trendIsRate(key) ? signedPoints(value) : signedFixed(value, 2);
}

// "saves", "win rate"; an initialism keeps its capitals ("MVP rate").
std::string cardName(std::string_view key) {
  std::string name = trendIsRate(key) ? trendTitle(key) : trendHeading(key);
  // The second letter tells a word from an initialism: "Saves" has a small "a" and becomes
  // "saves", while the "V" of "MVP rate" leaves it alone. The casts matter because islower and
  // tolower are undefined for negative values, which a char can hold.
  if (name.size() > 1 && std::islower(static_cast<unsigned char>(name[1]))) {
    name[0] =
        static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
  }
  return name;
}

}  // namespace

std::string recentPeriodLength(const RecentPeriodRule& rule) {
  // A positive days marks a period counted in days; otherwise matches gives its length. A rule
  // with both would be named by its days.
  if (rule.days > 0) {
    return plural(static_cast<std::uint64_t>(rule.days), "day", "days");
  }
  return plural(rule.matches, "match", "matches");
}

std::string recentPeriodPhrase(const RecentPeriodRule& rule) {
  return "your last " + recentPeriodLength(rule);
}

std::string recentPeriodTitle(const RecentPeriodRule& rule) {
  return "Last " + recentPeriodLength(rule);
}

// Meant for a period without stats: the text ends in "too few to tell" whatever the counts are.
std::string recentTooFewText(const RecentPeriod& period) {
  std::string text = plural(period.matches, "match", "matches") + " in " +
                     recentPeriodPhrase(period.rule);
  // Enough in the period: it is the matches before it that are too few.
  if (period.matches >= kRecentMinMatches) {
    text += ", " + std::to_string(period.beforeMatches) + " before them";
  }
  return text + "; too few to tell.";
}

std::string recentNothingText(const RecentPeriodRule& rule) {
  return "Nothing you can tell from chance in " + recentPeriodPhrase(rule) +
         ".";
}

std::string recentSentence(const RecentStat& stat,
                           const RecentPeriodRule& rule) {
  // Anything but kUp is worded as down, so callers must leave out kCantTell first, as
  // recentSentences and allRecentSection do.
  const char* moved =
      stat.verdict == RecentVerdict::kUp ? ", up from " : ", down from ";
  return trendTitle(stat.key) + ": " + trendLevelText(stat.key, stat.period) +
         " in " + recentPeriodPhrase(rule) + moved +
         trendLevelText(stat.key, stat.before) + " before.";
}

// The result holds at least one sentence in every case, so a caller can print it without asking
// whether the period was weighed.
std::vector<std::string> recentSentences(const RecentPeriod& period) {
  if (!period.stats) return {recentTooFewText(period)};
  std::vector<std::string> sentences;
  for (const RecentStat& stat : *period.stats) {
    if (stat.verdict != RecentVerdict::kCantTell) {
      sentences.push_back(recentSentence(stat, period.rule));
    }
  }
  if (sentences.empty()) sentences.push_back(recentNothingText(period.rule));
  return sentences;
}

std::string_view recentVerdictText(RecentVerdict verdict) {
  // With no default, a compiler can warn when a verdict is added and not handled. The views
  // returned point at string literals, so they stay valid.
  switch (verdict) {
    case RecentVerdict::kUp:
      return "up";
    case RecentVerdict::kDown:
      return "down";
    case RecentVerdict::kCantTell:
      break;
  }
  return "can't tell";
}

std::string recentDifferenceText(const RecentStat& stat) {
  const std::string value = signedValue(stat.key, stat.difference);
  std::string unit;
  if (trendIsRate(stat.key)) {
    // The singular is chosen from the written text and not the number, so whatever is written as
    // "+1" or "-1" reads "point". This ties the line to how signedPoints writes its sign.
    unit = value == "+1" || value == "-1" ? " point" : " points";
  }
  if (!stat.range) return value + unit + " (no spread to weigh)";
  return value + unit + " (" + signedValue(stat.key, stat.range->low) + " to " +
         signedValue(stat.key, stat.range->high) + ")";
}

std::string recentRatingText(const RecentPeriod& period) {
  // This asks whether there is a change at all: a change of 0 is still a change and gets its
  // sentence.
  if (!period.ratingChange) return {};
  return "Rating " + signedChange(*period.ratingChange) + " over " +
         recentPeriodPhrase(period.rule) + ".";
}

std::optional<std::string> recentCardLine(const RecentPeriod& period) {
  if (!period.stats) return std::nullopt;
  std::vector<std::string> moved;
  for (const RecentStat& stat : *period.stats) {
    if (stat.verdict != RecentVerdict::kCantTell) {
      moved.push_back(cardName(stat.key) + " " +
                      std::string(recentVerdictText(stat.verdict)));
    }
  }
  // A period where nothing moved is treated like one too small to weigh, so the caller gets no
  // line instead of one with no news.
  if (moved.empty()) return std::nullopt;
  std::string line = recentPeriodTitle(period.rule) + ": ";
  for (std::size_t i = 0; i < std::min(moved.size(), kCardNamed); ++i) {
    line += (i > 0 ? ", " : "") + moved[i];
  }
  // With three moved stats and kCardNamed at 2, the loop names two and this adds "+1 more". The
  // test also keeps the unsigned subtraction from wrapping below zero.
  if (moved.size() > kCardNamed) {
    line += ", +" + std::to_string(moved.size() - kCardNamed) + " more";
  }
  return line;
}

std::string whatRecentFormMeans() {
  return "Each period is set against every earlier match of its playlist "
         "(the day periods count back from its latest match and leave out "
         "matches without a time). A stat is up or down only when the whole "
         "range of its difference lies above zero or below it, with a good "
         "or bad evening counted as one; each period of each playlist is "
         "tested on its own, at " +
         familyLevelText() + " for all its stats together.";
}

}  // namespace vantrelo::report
