// Which of a player's matches a view shows: every playlist's, or one
// playlist's alone as --playlist <id> gives them. The one value the page,
// the chart's points, the JSON and the server name a view by, so a new
// kind of view is a new value here.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantrelo::report {

class ViewKey {
 public:
  static constexpr ViewKey all() { return ViewKey(); }
  static constexpr ViewKey playlist(std::int32_t id) { return ViewKey(id); }

  // What it keeps: one playlist's matches, or (none) every match.
  constexpr std::optional<std::int32_t> playlistId() const { return playlist_; }
  constexpr bool isAll() const { return !playlist_; }

  // Its name in the page's data-view and in the address's fragment
  // ("#<player's key>/<name>"): "all", or the playlist's id.
  std::string name() const;
  // The served address's query parameter that picks it, and its part of a
  // query: "playlist=<id>", or none for all playlists, which is the
  // default.
  static constexpr std::string_view kQueryName = "playlist";
  std::optional<std::string> query() const;

  constexpr auto operator<=>(const ViewKey&) const = default;

 private:
  constexpr ViewKey() = default;
  explicit constexpr ViewKey(std::int32_t id) : playlist_(id) {}

  std::optional<std::int32_t> playlist_;
};

}  // namespace vantrelo::report
