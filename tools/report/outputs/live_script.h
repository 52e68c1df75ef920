// What the pages --serve answers with carry and a written page does not: the
// script that keeps them current in place, and an empty icon.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace vantrelo::report {

// Declares the page's icon empty, so a browser asks for no /favicon.ico
// (a 404 there is an error in its console).
inline constexpr const char* kNoIcon = "<link rel=\"icon\" href=\"data:,\">\n";

// How often the served page and card ask whether their figures changed, and
// the page's charts whether their points did: a match's end shows within
// about that long, and a question answered "nothing new" costs little.
inline constexpr std::chrono::milliseconds kFiguresAskedEvery{2000};
inline constexpr std::chrono::milliseconds kChartsAskedEvery{1000};

// A <script> that every kFiguresAskedEvery fetches `probe` (empty: the
// page's own address) and, when its text changed, the page again, and puts
// the new page's element matching `selector` in place of the one shown,
// keeping the charts drawn. With `charts` (a route; empty: a page with no
// chart, or the card), it asks there for the charts' points at once, as
// the page carries none, and then every kChartsAskedEvery whether they
// changed, extending the charts with them. The periods reach the script as
// data attributes.
std::string liveScript(std::string_view probe, std::string_view selector,
                       std::string_view charts = {});

}  // namespace vantrelo::report
