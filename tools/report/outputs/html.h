// The report as one self-contained HTML page for people: per player, and
// for a player of several playlists per view (all playlists, then each
// playlist's own, behind a switch), the record, the Now line, the rating
// chart, the playlists, the streaks, the win-rate tables, the trends and
// the latest sessions.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "figures/collect.h"
#include "outputs/chart_data.h"
#include "read/log_time.h"

namespace vantrelo::report {

// What the served page (--serve) adds to the one written: markup at the end
// of the head and of the body.
struct PageAdditions {
  std::string head;
  std::string body;
  // The overlay's route: each playlist's view shows the address of that
  // playlist's overlay, ready to copy. Empty: no overlay (a written page).
  std::string overlay;
  // Whether the rating charts' points are in the page. The served page's
  // script asks /chart.json for them anyway, to extend the charts: carrying
  // them as well would keep a long career's points twice in the server.
  bool chartPoints = true;
};

// The whole page: its style, the views' and the rating chart's scripts and
// the chart's library inline, no fonts, nothing fetched from anywhere,
// unless added. No players (--serve before the first log): "No matches
// yet."
// A player whose latest session is current at `now` (by `gap`) gets the
// line on what their history says of the next match, when it says anything.
// With `spill`, the page's text is handed to it in pieces as it is made and
// what is returned is the rest: a page written to a file is never held whole.
std::string reportHtml(const std::vector<PlayerReport>& players, LocalTime now,
                       std::chrono::minutes gap,
                       const PageAdditions& additions = {},
                       const TextSpill& spill = {});

}  // namespace vantrelo::report
