// Records and each stat's spread as words, the same wherever they are
// read: a line per record, and a spread's rows of bars.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "figures/summary.h"

namespace vantrelo::report {

// A stat's record: "Saves: 5, reached in 3 of your 2900 matches, first on
// 2026-03-02 21:14 (match 17, Ranked Doubles, a win), new"; "Saves: no
// saves yet" for a stat that is 0 in every match.
std::string statRecordText(const Stat& stat, const StatRecords& records,
                           const Summary& summary);

// Every record of a view, a line each: the stats in kStats' order, the
// longest runs, then each ranked playlist's peak and best session.
std::vector<std::string> recordLines(const Summary& summary);

// A bar as a spread names it: "3", "3 or more", "1200–1299", "1500 or
// more".
std::string barText(const SpreadBar& bar);

// A spread's rows under their heading: a bar, its matches, W–L, win % and
// the 95% range ("-" for an empty bar).
std::vector<std::vector<std::string>> spreadRows(const Stat& stat,
                                                 const StatSpread& spread);

}  // namespace vantrelo::report
