// The page's rating chart: a figure holding its points for the chart
// script, and the chart library, its license notice and the page's chart
// script and style, all inline, so the page needs no network.
#pragma once

#include <string>

#include "figures/collect.h"
#include "outputs/chart_data.h"

namespace vantrelo::report {

// The chart's heading and <figure class="chart" data-chart="key">: with
// `points`, the points in a JSON <script> (without, the script takes them
// from /chart.json), the buttons that zoom it to recent form's periods and
// a note for a browser without scripting where a chart is drawn, and the
// place of the readout of the match pointed at. The key
// is the player's (chartKey), which /chart.json has too. Appended to the
// page, as a long career's points are most of it; `spill` as appendChart
// takes it.
void appendRatingChartFigure(std::string& page, const PlayerReport& player,
                             bool points = true, const TextSpill& spill = {});

// A playlist's view's chart: <figure class="chart" data-chart="key"
// data-view="name">, with no points of its own: the script draws the line
// that names the view from the all-playlists figure's points.
std::string viewChartFigure(const PlayerReport& player, const ViewOf& view);

// For the page's <head>: the chart library's style sheet and the chart's.
std::string ratingChartStyles();

// For the end of the page's <body>: the library's license notice, the
// library and the chart script, which draws every chart figure.
std::string ratingChartScripts();

}  // namespace vantrelo::report
