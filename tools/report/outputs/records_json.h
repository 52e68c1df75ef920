// Records and each stat's spread as the --json document writes them.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "figures/records.h"
#include "figures/spread.h"
#include "read/log_time.h"

namespace vantrelo::report {

// A time as the whole document writes it, as `first_match` is; null for a
// row without one.
nlohmann::ordered_json timeJson(const std::optional<LocalTime>& time);

// {stats: [{stat, best: [{value, time, playlist_id, win, match, new}],
// reached}], longest_wins, longest_losses: {length, first, last}, peaks:
// [{playlist_id, rating, time}], best_sessions: [{playlist_id, start, wins,
// losses, change}]}; `match` counts from 1.
nlohmann::ordered_json recordsJson(const Records& records);

// [{stat, bins: [{from, to, matches, wins, win_rate, low, high}]}]: `to`
// null for the last, open bar; an empty bar's rate null, its range 0 to 1.
nlohmann::ordered_json distributionsJson(
    const std::vector<StatSpread>& spreads);

}  // namespace vantrelo::report
