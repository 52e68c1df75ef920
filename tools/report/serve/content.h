// What the --serve server answers from: a request's query once checked, the
// reply a route gets, and the pages rendered in advance that hold them.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "figures/view_key.h"
#include "outputs/overlay.h"
#include "serve/routes.h"

namespace vantrelo::report {

// What a request's query may ask for. `steam_id=<id>` on the overlay route
// picks a player; the request rules have checked it is a Steam ID (decimal,
// 64 bits), so no text a client sends reaches the content. A new parameter
// is a member here and a line in requests.cpp's kQueryParameters, with the
// routes that read it.
struct Query {
  std::optional<std::uint64_t> steamId;
  bool note = false;  // note=1: the overlay with the player's note
  // The view whose JSON and overlay are asked for (playlist=<id>: that
  // playlist's).
  ViewKey view = ViewKey::all();
  bool recent = false;  // recent=1: the overlay with its recent-form line
};

// A body a browser keeps and asks for again with its tag: the same text,
// the same tag, so a browser holding it is answered 304 after a read that
// changed nothing.
struct Tagged {
  std::string text;
  std::string tag;
};
Tagged tagged(std::string text);

struct Reply {
  std::string contentType;
  std::string body;
  // When set, sent as the ETag; a request whose If-None-Match is exactly
  // this is answered 304 with no body.
  std::string etag;
};

// The figures the server answers from. Never changed once published: a new
// one replaces it whole, so requests in flight keep a consistent view.
class Content {
 public:
  virtual ~Content() = default;
  // Called on the server's thread; nullopt answers 404 (say, an overlay for
  // a player with no log).
  virtual std::optional<Reply> answer(Route route,
                                      const Query& query) const = 0;
};

// What one view answers with: the JSON, and for each set of the card's
// lines (CardLines::index) the overlay card without a player picked and one
// per player.
struct ViewPages {
  Tagged json;
  std::array<Overlays, CardLines::kSets> overlays;
};

// Content rendered in advance: the page, the charts' points with their tag,
// and the answers of each view: the whole history's and each playlist's.
struct Pages final : Content {
  std::string page;
  // Shared with the figures that made it, which keep it until the next read.
  std::shared_ptr<const Tagged> chart = std::make_shared<const Tagged>();
  std::map<ViewKey, ViewPages> views;
  // For a view no player has a match in: every player's empty figures.
  ViewPages unplayed;

  std::optional<Reply> answer(Route route, const Query& query) const override;

 private:
  const ViewPages& viewOf(const Query& query) const;
};

}  // namespace vantrelo::report
