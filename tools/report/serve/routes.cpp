// Looking routes up by path and by name.
#include "serve/routes.h"

#include <stdexcept>

namespace vantrelo::report {

std::optional<Route> routeAt(std::string_view path) {
  for (const RouteInfo& info : kRoutes) {
    // Compared byte for byte, so "/overlay/" or "/Overlay" finds no route.
    if (info.path == path) return info.route;
  }
  return std::nullopt;
}

const RouteInfo& routeInfo(Route route) {
  for (const RouteInfo& info : kRoutes) {
    if (info.route == route) return info;
  }
  // Reached when an enumerator of Route has no line in kRoutes, which still compiles.
  throw std::logic_error("a route missing from kRoutes");
}

// The port is written as given, so pass the one listened on, not a setting of 0.
std::string localUrl(std::uint16_t port, Route route) {
  return "http://" + std::string(kLocalAddress) + ":" + std::to_string(port) +
         std::string(routeInfo(route).path);
}

}  // namespace vantrelo::report
