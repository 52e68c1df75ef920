// The report as one self-contained HTML page for people: per player the
// record, the rating chart, the playlists, the streaks and recent sessions.
#pragma once

#include <string>
#include <vector>

#include "figures/collect.h"

namespace vantrelo::report {

// What the served page (--serve) adds to the one written: markup at the end
// of the head and of the body.
struct PageAdditions {
  std::string head;
  std::string body;
};

// The whole page: the rating chart's library and script inline, no fonts,
// nothing fetched from anywhere, unless added. No players (--serve before
// the first log): "No matches yet."
std::string reportHtml(const std::vector<PlayerReport>& players,
                       const PageAdditions& additions = {});

}  // namespace vantrelo::report
