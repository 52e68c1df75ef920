// The page's browser files, compiled in at build time from outputs/page/ and
// the chart library's package: each function returns one file's bytes.
#pragma once

#include <string_view>

namespace vantrelo::report {

std::string_view uplotScript();   // the chart library, minified
std::string_view uplotStyle();    // its style sheet
std::string_view uplotLicense();  // its license notice, as its authors wrote it
std::string_view ratingChartScript();  // outputs/page/rating_chart.js
std::string_view ratingChartStyle();   // outputs/page/rating_chart.css
std::string_view pageStyle();          // outputs/page/page.css
std::string_view cardStyle();          // outputs/page/card.css
std::string_view liveScriptFile();     // outputs/page/live.js
std::string_view viewsScriptFile();    // outputs/page/views.js

}  // namespace vantrelo::report
