// Figures as words, the same in the terminal, the JSON and the page: counts,
// streaks, a session's "when", an interval, what a win-rate table finds, the
// Now line, and the line that sums a player up. The numbers themselves are
// text/numbers.h's.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "figures/collect.h"
#include "figures/insights.h"
#include "figures/now.h"
#include "figures/summary.h"
#include "text/numbers.h"

namespace vantrelo::report {

// Texts every output shows the same way.
inline constexpr std::string_view kNoClearDifference = "No clear difference.";
inline constexpr std::string_view kTooFewToTell = "Too few matches to tell.";
inline constexpr std::string_view kTooFewPerGroup =
    "This shows a pattern, but too few matches per group to name one.";
// Beside a group with fewer than kMinTestedMatches.
inline constexpr std::string_view kTooSmallToWeigh = "too small to weigh";
// Said once per report, above or below the tables.
inline constexpr std::string_view kWhatAPatternMeans =
    "A pattern means the win rates differ by more than chance alone would "
    "make them. It does not say why, and one table can echo another: late "
    "matches are often late in a session too.";

// The family level (kFamilyLevel) as the notes say it: "1%", and as a
// chance over reports, "1 report of 100".
std::string familyLevelText();
std::string familyLevelInReports();

std::string plural(std::uint64_t count, const char* one, const char* many);
std::string streakText(const Streak& streak);  // "W3", "L1", "-"
// The per-match statistics, as a footnote names them.
std::string statNames();  // "Goals, assists, saves, shots, demos and score"
std::string winLoss(std::uint64_t wins, std::uint64_t losses);  // "3–1"

// When a session was played: "2024-03-02 20:10–21:05", "2024-03-02 20:10"
// when it all ended within one minute, "2024-03-02 23:30 – 2024-03-03 00:40"
// across midnight, "time unknown" when no match of it has a time.
std::string sessionWhen(const Session& session);

// "38–52%": an interval of win rates, in whole percent.
std::string intervalText(const Interval& interval);
// "31% (25–37%)": a group's win rate and its interval.
std::string rateAndRange(const InsightGroup& group);

// The sentence of a table with a finding: "You won 31% (25–37%) of 240
// matches after 2 losses in a row, and …", or for a stop rule "Had you
// stopped each session at 2 losses in a row, …".
std::string findingText(const InsightTable& table);
// What a table says under it: its finding, or why it has none.
std::string verdictText(const InsightTable& table);

// "Now: 2 losses in a row. After 2 losses in a row you have won 26%
// (21–32%) of 264 matches; 50% overall."
std::string nowText(const Summary& summary, const NowNote& note);

// "7 matches from … to …", and the rows skipped.
std::string overview(const Summary& summary);
// "No matches.", and the rows skipped, as a line.
std::string noMatches(const Summary& summary);

// "Steam ID <id>", or for a log whose name holds none, its name.
std::string playerName(const PlayerReport& player);

}  // namespace vantrelo::report
