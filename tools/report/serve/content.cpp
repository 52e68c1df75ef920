// Which of the rendered pages a route and its query are answered with, and
// the tags of those a browser asks for again.
#include "serve/content.h"

#include <functional>
#include <utility>

namespace vantrelo::report {

// The tag is the text's hash and length in the double quotes an ETag needs: a text of 120 bytes
// gets "<hash>-120". It is built first, since the text is moved away in the return.
Tagged tagged(std::string text) {
  std::string tag = "\"" + std::to_string(std::hash<std::string>{}(text)) +
                    "-" + std::to_string(text.size()) + "\"";
  return {std::move(text), std::move(tag)};
}

// Looks up without inserting, so a view with no entry gets the `unplayed` pages.
const ViewPages& Pages::viewOf(const Query& query) const {
  const auto found = views.find(query.view);
  return found != views.end() ? found->second : unplayed;
}

std::optional<Reply> Pages::answer(Route route, const Query& query) const {
  const std::string type(routeInfo(route).contentType);
  switch (route) {
    case Route::kPage:
      return Reply{type, page, {}};
    case Route::kReportJson:
      return Reply{type, viewOf(query).json.text, viewOf(query).json.tag};
    case Route::kChartJson:
      return Reply{type, chart->text, chart->tag};
    case Route::kOverlay: {
      // `note` and `recent` together choose one set of cards within the view.
      const Overlays& cards =
          viewOf(query).overlays[CardLines{query.note, query.recent}.index()];
      // Overlay replies leave the tag empty, so they are sent without an ETag.
      if (!query.steamId) return Reply{type, cards.latest, {}};
      if (const auto found = cards.bySteamId.find(*query.steamId);
          found != cards.bySteamId.end()) {
        return Reply{type, found->second, {}};
      }
      // A Steam ID without a card in this view.
      return std::nullopt;
    }
  }
  return std::nullopt;
}

}  // namespace vantrelo::report
