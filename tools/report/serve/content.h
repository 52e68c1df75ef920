// What the --serve server answers from: a request's query once checked, the
// reply a route gets, and the pages rendered in advance that hold them.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "serve/routes.h"

namespace vantrelo::report {

// What a request's query may ask for. `steam_id=<id>` on the overlay route
// picks a player; the request rules have checked it is a Steam ID (decimal,
// 64 bits), so no text a client sends reaches the content. A new parameter
// is a member here and a line in requests.cpp's kQueryParameters.
struct Query {
  std::optional<std::uint64_t> steamId;
  bool note = false;  // note=1: the overlay with the player's note
};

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

// Content rendered in advance: the page, the JSON, the charts' points with
// their tag, the overlay card without a player picked and one per player.
struct Pages final : Content {
  std::string page;
  std::string json;
  std::string chart;
  std::string chartTag;
  std::string overlay;
  std::map<std::uint64_t, std::string> overlays;
  // The same with the note, for /overlay?note=1.
  std::string notedOverlay;
  std::map<std::uint64_t, std::string> notedOverlays;

  std::optional<Reply> answer(Route route, const Query& query) const override;
};

}  // namespace vantrelo::report
