// A match as the reader gives it, and the one list of the statistics a row
// holds for it (kStats): the reader reads them, the summary sums them and
// every output shows them by walking that list, so a new statistic is an
// entry there and a member of StatValues.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "log_row.h"
#include "read/log_time.h"

namespace vantrelo::report {

// The statistics of one match, or their sums over many: a log holds 32-bit
// values, and 64 bits sum any number of them.
struct StatValues {
  std::int64_t goals = 0;
  std::int64_t assists = 0;
  std::int64_t saves = 0;
  std::int64_t shots = 0;
  std::int64_t demos = 0;
  std::int64_t score = 0;
};

// A statistic a match row holds and the report shows per match: the log's
// column it is read from, its JSON key, its column heading, where
// StatValues keeps it, and whether it is 1 or 0 a match (whether something
// happened, a rate like the win's) rather than a count.
struct Stat {
  std::string_view column;
  std::string_view key;
  std::string_view heading;
  std::int64_t StatValues::*value;
  bool zeroOrOne = false;
};
// In the order every table and the JSON show them, and the order a row's
// values are checked in.
inline constexpr Stat kStats[] = {
    {logcolumn::kGoals, "goals", "Goals", &StatValues::goals},
    {logcolumn::kAssists, "assists", "Assists", &StatValues::assists},
    {logcolumn::kSaves, "saves", "Saves", &StatValues::saves},
    {logcolumn::kShots, "shots", "Shots", &StatValues::shots},
    {logcolumn::kDemos, "demos", "Demos", &StatValues::demos},
    {logcolumn::kScore, "score", "Score", &StatValues::score},
};

struct Match {
  // When the match ended; nullopt when its row has no readable time.
  std::optional<LocalTime> time;
  // The time it sorts by: its own, or for a row without one that of the row
  // before it in its file (nullopt for a file's first rows), so that it
  // keeps its order among the others.
  std::optional<LocalTime> sortTime;
  std::int32_t rating = kNoRating;  // "MMR"
  std::int32_t playlistId = 0;
  std::string playlistTitle;  // valid UTF-8, may be empty
  StatValues stats;
  bool win = false;
  bool mvp = false;
  bool ranked = false;
};

}  // namespace vantrelo::report
