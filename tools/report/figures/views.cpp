// The per-playlist views: one summary builder per playlist, fed only that
// playlist's matches.
#include "figures/views.h"

namespace vantrelo::report {

SummaryBuilder& ViewsBuilder::builderOf(std::int32_t playlistId) {
  // A view's chart is drawn from the whole history's points, at their own
  // numbers: not kept twice. Its trends weigh a change against the view's
  // own sessions, formed once. The page shows a view's latest sessions.
  return builders_
      .try_emplace(playlistId, gap_,
                   SummaryOptions{.sessions = Sessions::kLatest,
                                  .trends = Trends::kOverItsSessions})
      .first->second;
}

void ViewsBuilder::add(const Match& match) {
  builderOf(match.playlistId).add(match);
}

void ViewsBuilder::addEarlier(const Match& match) {
  builderOf(match.playlistId).addEarlier(match);
}

std::vector<View> ViewsBuilder::finish(Summary& all,
                                       std::uint64_t skippedRows) {
  std::vector<View> views;
  views.reserve(all.playlists.size());
  for (const PlaylistSummary& playlist : all.playlists) {
    const auto builder = builders_.find(playlist.id);
    if (builder == builders_.end()) continue;
    views.push_back(
        {ViewKey::playlist(playlist.id), builder->second.finish(skippedRows)});
  }
  builders_.clear();
  // The whole history's trends and recent form are its views' (a builder
  // leaves them out when views are built), in its playlists' order.
  for (const View& view : views) {
    all.trends.insert(all.trends.end(), view.summary.trends.begin(),
                      view.summary.trends.end());
    all.recent.insert(all.recent.end(), view.summary.recent.begin(),
                      view.summary.recent.end());
  }
  return views;
}

}  // namespace vantrelo::report
