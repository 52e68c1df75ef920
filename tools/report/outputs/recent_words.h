// Recent form as words, the same in the terminal and on the page: each
// period's name, the sentence of a stat that went up or down, the lines of
// a period with nothing to tell or too few matches, a difference and its
// verdict, and what such a verdict means.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "figures/recent.h"

namespace vantrelo::report {

// What a sentence calls the period: "your last 7 days", "your last 100
// matches".
std::string recentPeriodPhrase(const RecentPeriodRule& rule);
// What a table or a switch calls it: "Last 7 days", "Last 100 matches".
std::string recentPeriodTitle(const RecentPeriodRule& rule);
// "7 days", "100 matches": how long the period is.
std::string recentPeriodLength(const RecentPeriodRule& rule);

// A period too small to weigh: "8 matches in your last 7 days; too few to
// tell.", or when those before it are too few, "12 matches in your last 7
// days, 20 before them; too few to tell.".
std::string recentTooFewText(const RecentPeriod& period);
// "Nothing you can tell from chance in your last 100 matches."
std::string recentNothingText(const RecentPeriodRule& rule);
// A stat that went up or down: "Saves per match: 2.21 (1.98–2.44) in your
// last 100 matches, up from 1.55 (1.50–1.60) before.", a win's or an MVP's
// in percent.
std::string recentSentence(const RecentStat& stat,
                           const RecentPeriodRule& rule);
// What a period says: its too-few line, a sentence per stat that went up or
// down in the stats' order, or its nothing line.
std::vector<std::string> recentSentences(const RecentPeriod& period);

// "up", "down", "can't tell".
std::string_view recentVerdictText(RecentVerdict verdict);
// A difference and its range: "+0.66 (+0.31 to +1.01)", a win's or an MVP's
// in percentage points ("-12 points (-20 to -4)"); a stat with no spread on
// either side "+1.00 (no spread to weigh)".
std::string recentDifferenceText(const RecentStat& stat);
// "Rating +23 over your last 7 days."; empty without a rating change.
std::string recentRatingText(const RecentPeriod& period);
// The stream card's line of a period's ups and downs, the first kCardNamed
// named and the rest counted ("Last 30 days: saves up, win rate down, +1
// more"): one line of the card; none when nothing moved or the period is
// too few to weigh.
inline constexpr std::size_t kCardNamed = 2;
std::optional<std::string> recentCardLine(const RecentPeriod& period);

// Said once wherever recent form is: how a period is weighed and that each
// period of each playlist is a family of its own.
std::string whatRecentFormMeans();

}  // namespace vantrelo::report
