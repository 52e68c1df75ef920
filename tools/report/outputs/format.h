// Figures as words and numbers, the same in the terminal, the page and the
// overlay: win rates, changes, counts, streaks, a session's "when", and the
// line that sums a player up.
#pragma once

#include <cstdint>
#include <string>

#include "figures/collect.h"
#include "figures/insights.h"
#include "figures/summary.h"

namespace vantrelo::report {

std::string fixed(double value, int decimals);
std::string winPercent(std::uint64_t wins, std::uint64_t matches);  // "62.5%"
std::string perMatch(std::int64_t total, std::uint64_t matches);    // "1.25"
std::string signedChange(std::int64_t change);  // "+5", "0", "-3"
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
// What a win-rate table groups matches by, as its heading.
std::string insightTitle(const InsightTable& table);

// "7 matches from … to …", and the rows skipped.
std::string overview(const Summary& summary);
// "No matches.", and the rows skipped, as a line.
std::string noMatches(const Summary& summary);

// "Steam ID <id>", or for a log whose name holds none, its name.
std::string playerName(const PlayerReport& player);

}  // namespace vantrelo::report
