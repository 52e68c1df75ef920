// Where --serve is reached: the local address, the default port and every
// path it answers, with the content type of each. The server, the page's
// script, the help text, the double-click and the check for our own server
// all take them from here; a new route is one more line in kRoutes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantrelo::report {

// Loopback only: the report is for this machine's browser and streaming
// program, never the network.
inline constexpr std::string_view kLocalAddress = "127.0.0.1";
inline constexpr std::string_view kLocalName = "localhost";
inline constexpr std::uint16_t kDefaultPort = 8470;

enum class Route { kPage, kOverlay, kReportJson, kChartJson };

struct RouteInfo {
  Route route;
  std::string_view path;
  std::string_view contentType;
};

inline constexpr std::string_view kHtml = "text/html; charset=utf-8";
inline constexpr std::array kRoutes = {
    RouteInfo{Route::kPage, "/", kHtml},
    RouteInfo{Route::kOverlay, "/overlay", kHtml},
    RouteInfo{Route::kReportJson, "/report.json", "application/json"},
    // The rating charts' points, which the page fetches only when changed.
    RouteInfo{Route::kChartJson, "/chart.json", "application/json"},
};

// The route served at exactly `path` (no query), if any.
std::optional<Route> routeAt(std::string_view path);
const RouteInfo& routeInfo(Route route);

// "http://127.0.0.1:8470/overlay": the address a browser opens.
std::string localUrl(std::uint16_t port, Route route = Route::kPage);

}  // namespace vantrelo::report
