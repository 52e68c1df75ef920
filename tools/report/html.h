// The report as one self-contained HTML page for people: per player the
// record, the rating chart, the playlists, the streaks and recent sessions.
#pragma once

#include <string>
#include <vector>

#include "collect.h"

namespace vantrelo::report {

// The whole page: no scripts, no fonts, nothing fetched from anywhere.
std::string reportHtml(const std::vector<PlayerReport>& players);

}  // namespace vantrelo::report
