// The per-playlist views: one summary builder per playlist, fed only that
// playlist's matches.
#include "figures/views.h"

namespace vantrelo::report {

SummaryBuilder& ViewsBuilder::builderOf(std::int32_t playlistId) {
  // Views are built for the page alone, which draws a view's chart from the
  // whole history's points at the view's own match numbers: a view keeps
  // its points for those numbers, which count its matches with no rating.
  return builders_.try_emplace(playlistId, gap_, true).first->second;
}

void ViewsBuilder::add(const Match& match) {
  builderOf(match.playlistId).add(match);
}

void ViewsBuilder::addEarlier(const Match& match) {
  builderOf(match.playlistId).addEarlier(match);
}

std::vector<PlaylistView> ViewsBuilder::finish(const Summary& all,
                                               std::uint64_t skippedRows) {
  std::vector<PlaylistView> views;
  views.reserve(all.playlists.size());
  for (const PlaylistSummary& playlist : all.playlists) {
    const auto builder = builders_.find(playlist.id);
    if (builder == builders_.end()) continue;
    views.push_back({playlist.id, builder->second.finish(skippedRows)});
  }
  builders_.clear();
  return views;
}

}  // namespace vantrelo::report
