// The per-playlist views: one summary builder per playlist, fed only that
// playlist's matches.
#include "figures/views.h"

namespace vantrelo::report {

SummaryBuilder& ViewsBuilder::builderOf(std::int32_t playlistId) {
  // A view's chart is drawn from the whole history's points, at their own
  // numbers, and its trends are the whole history's entry for it: neither
  // is kept twice. The page shows a view's latest sessions alone.
  return builders_
      .try_emplace(playlistId, gap_, false, Trends::kLeftOut, Sessions::kLatest)
      .first->second;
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
    PlaylistView& view = views.back();
    for (const PlaylistTrends& trends : all.trends) {
      if (trends.playlistId == playlist.id) view.summary.trends = {trends};
    }
  }
  builders_.clear();
  return views;
}

}  // namespace vantrelo::report
