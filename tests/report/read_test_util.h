// Helpers for the tests that read small logs written on the spot: a data
// row, and what a player's logs give once read.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "figures/summary.h"
#include "read/filter.h"
#include "report_test_util.h"

namespace reporttest {

using std::chrono::minutes;

// One data row; the other columns are fixed.
std::string row(int playlistId, const std::string& title, bool win, int rating,
                const std::string& time, int goals = 1, int ranked = 1);

// Reads the logs, as files in a folder of their own, as one player's.
Read readText(const std::vector<std::string>& files,
              const vantrelo::report::Filter& filter = {},
              minutes gap = minutes{60});

// The summary of one log holding the header and `rows`.
vantrelo::report::Summary summaryOf(const std::string& rows,
                                    minutes gap = minutes{60});

// The ratings read, in the order they were counted.
std::vector<int> ratings(const Read& read);

// The playlist of that id; throws when there is none.
const vantrelo::report::PlaylistSummary& playlist(
    const vantrelo::report::Summary& s, std::int32_t id);

}  // namespace reporttest
