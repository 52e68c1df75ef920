// What the pages --serve answers with carry and a written page does not: the
// script that keeps them current in place, and an empty icon.
#pragma once

#include <string>
#include <string_view>

namespace vantrelo::report {

// Declares the page's icon empty, so a browser asks for no /favicon.ico
// (a 404 there is an error in its console).
inline constexpr const char* kNoIcon = "<link rel=\"icon\" href=\"data:,\">\n";

// Where the served page's charts get new points: the route, and the tag
// (an ETag) of the points the page itself holds.
struct LiveCharts {
  std::string route;  // empty: a page with no chart, or the card
  std::string tag;
};

// A <script> that about every 2 seconds fetches `probe` (empty: the page's
// own address) and, when its text changed, the page again, and puts the
// new page's element matching `selector` in place of the one shown, keeping
// the charts drawn. With charts.route, it asks each second whether the
// charts' points changed and extends the charts with them.
std::string liveScript(std::string_view probe, std::string_view selector,
                       const LiveCharts& charts = {});

}  // namespace vantrelo::report
