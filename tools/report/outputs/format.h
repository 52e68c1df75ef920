// Figures as words, the same in the terminal and the page: counts, streaks,
// a session's "when", an interval, and the line that sums a player up. The
// numbers themselves are text/numbers.h's.
#pragma once

#include <cstdint>
#include <string>

#include "figures/collect.h"
#include "figures/insights.h"
#include "figures/now.h"
#include "figures/summary.h"
#include "text/numbers.h"

namespace vantrelo::report {

std::string plural(std::uint64_t count, const char* one, const char* many);
std::string streakText(const Streak& streak);  // "W3", "L1", "-"
// The per-match statistics, as a footnote names them.
std::string statNames();  // "Goals, assists, saves, shots, demos"
std::string statRange();  // "Goals to demos"
std::string winLoss(std::uint64_t wins, std::uint64_t losses);  // "3–1"

// When a session was played: "2024-03-02 20:10–21:05", "2024-03-02 20:10"
// when it all ended within one minute, "2024-03-02 23:30 – 2024-03-03 00:40"
// across midnight, "time unknown" when no match of it has a time.
std::string sessionWhen(const Session& session);

// "38–52%": an interval of win rates, in whole percent.
std::string intervalText(const Interval& interval);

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
