// Figures, streaks, sessions and ratings built match by match.
#include "figures/summary.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace vantrelo::report {

// Builds a Summary in one pass over matches given in sort order. SummaryBuilder::add sends each
// match to its playlist, the open session, the trends, the records and the spread, while finish
// closes the last session and derives what needs the totals. A playlist's last rating carries over
// from one session to the next, so each session's rating change starts where the one before ended.
// Calls to addEarlier must come before a playlist's first add, because the earlier rating is read
// only when the playlist's entry is created. finish moves the collected state out, so it ends the
// builder's use.
bool SessionCut::starts(const std::optional<LocalTime>& time,
                        std::chrono::minutes gap) {
  const std::optional<LocalTime> previous = std::exchange(previous_, time);
  if (std::exchange(first_, false)) return true;
  // Two matches without a time stay together; one with a time next to one without differ, which
  // starts a session.
  if (!previous || !time) return previous != time;
  // Clocks can be set back; a jump either way is a gap.
  const auto apart = *time >= *previous ? *time - *previous : *previous - *time;
  // With a gap of 30 minutes, matches 29 minutes apart share a session and matches 30 apart do
  // not.
  return apart >= gap;
}

void Figures::addRating(std::int32_t value) {
  if (!rating) {
    // The first rating seeds all three, and `first` then stays put: 500, 520, 490 leaves first
    // 500, last 490, peak 520 and a change of -10.
    rating = RatingRange{value, value, value};
  } else {
    rating->last = value;
    rating->peak = std::max(rating->peak, value);
  }
}

const PlaylistSummary& Summary::playlist(std::int32_t id) const {
  for (const PlaylistSummary& p : playlists) {
    if (p.id == id) return p;
  }
  throw std::out_of_range("no playlist " + std::to_string(id));
}

SummaryBuilder::Playlist& SummaryBuilder::playlistOf(std::int32_t id) {
  // A map's references survive later insertions, so callers may hold the returned playlist while
  // other code looks up the map.
  const auto [at, added] = playlists_.try_emplace(id);
  Playlist& playlist = at->second;
  if (added) {
    playlist.summary.id = id;
    playlist.summary.ranked = false;
    const auto earlier = earlierRating_.find(id);
    if (earlier != earlierRating_.end()) playlist.lastRating = earlier->second;
  }
  return playlist;
}

void SummaryBuilder::closeSession() {
  records_.closeSession(session_.start, session_.ratings);
  for (const RatingChange& change : session_.ratings) {
    // inSession is an index into the closing session's ratings; left set, it would point into the
    // next session's list.
    playlists_[change.playlistId].inSession.reset();
  }
  summary_.sessionStarts.push_back(
      static_cast<std::uint32_t>(session_.firstMatch));
  summary_.sessions.push_back(std::move(session_));
  if (options_.sessions == Sessions::kLatest &&
      summary_.sessions.size() > kLatestSessions) {
    summary_.sessions.pop_front();
  }
  // Zero matches is what marks a session as not yet begun, for addToSession and finish alike.
  session_ = Session{};
}

bool SummaryBuilder::addToSession(const Match& match, Playlist& playlist) {
  // Must run for every match, since the cut compares each time with the one just before it.
  const bool starts = sessionCut_.starts(match.sortTime, gap_);
  if (starts && session_.matches > 0) closeSession();
  if (session_.matches == 0) {
    // Room for every playlist's change at once: one allocation a session.
    session_.ratings.reserve(playlists_.size());
    session_.firstMatch = added_;
    session_.start = session_.end = match.sortTime;
  } else if (match.sortTime && session_.start) {
    // A clock set back by less than the gap stays in the session, so a later match can have the
    // earlier time.
    session_.start = std::min(*session_.start, *match.sortTime);
    session_.end = std::max(*session_.end, *match.sortTime);
  }
  std::optional<std::int64_t> ratingChange;
  if (match.rating != kNoRating && playlist.lastRating != kNoRating) {
    // Widened before subtracting, so ratings at opposite ends of 32 bits cannot overflow.
    ratingChange = std::int64_t{match.rating} - playlist.lastRating;
  }
  // The session as counted here, before the match joins it.
  insights_.add({.time = match.time,
                 .before = {session_.matches, session_.streak},
                 .win = match.win,
                 .playlistId = match.playlistId,
                 .ratingChange = ratingChange});
  ++session_.matches;
  session_.wins += match.win ? 1u : 0u;
  session_.lastPlaylist = match.playlistId;
  session_.streak.add(match.win);
  constexpr unsigned kKept = (1u << Session::kRecent) - 1;
  // Shifts the newest result into bit 0: win, loss, win gives 1, 2, 5. The mask drops the eleventh
  // latest.
  session_.recentWins = static_cast<std::uint16_t>(
      ((unsigned{session_.recentWins} << 1u) | (match.win ? 1u : 0u)) & kKept);
  if (match.rating == kNoRating) return starts;
  if (!playlist.inSession) {
    // Taken before the push, so the size is the new entry's index.
    playlist.inSession = session_.ratings.size();
    const std::int32_t from =
        playlist.lastRating != kNoRating ? playlist.lastRating : match.rating;
    session_.ratings.push_back({match.playlistId, from, match.rating,
                                playlist.lastRating == kNoRating});
  } else {
    RatingChange& change = session_.ratings[*playlist.inSession];
    change.to = match.rating;
    change.firstAlone = false;
  }
  // Updated last, because the change and `from` above need the rating before this match.
  playlist.lastRating = match.rating;
  return starts;
}

void SummaryBuilder::addToTrend(const Match& match, Playlist& playlist,
                                bool startsSession) const {
  switch (options_.trends) {
    case Trends::kLeftOut:
      return;
    case Trends::kEachPlaylist:
      // Other playlists' matches no longer bridge a gap: with a gap of 45 minutes, matches at
      // 12:00 and 13:00 split here even if another playlist's at 12:30 joins them overall.
      startsSession = playlist.ownSessions.starts(match.sortTime, gap_);
      break;
    case Trends::kOverItsSessions:
      break;
  }
  playlist.trend.add(match.time, startsSession, trendValues(match));
  playlist.ratings.add(match.rating);
}

std::vector<PlaylistTrends> SummaryBuilder::trendsOf(
    const std::vector<PlaylistSummary>& playlists) const {
  std::vector<PlaylistTrends> trends;
  for (const PlaylistSummary& each : playlists) {
    auto stats = computeTrends(playlists_.at(each.id).trend, kTrendStats);
    // Too few matches for trends, so the result can be shorter than the list of playlists.
    if (!stats) continue;
    trends.push_back(
        {each.id, each.name, each.figures.matches, std::move(*stats)});
  }
  return trends;
}

std::vector<PlaylistRecent> SummaryBuilder::recentOf(
    const std::vector<PlaylistSummary>& playlists) const {
  std::vector<PlaylistRecent> recent;
  for (const PlaylistSummary& each : playlists) {
    const Playlist& playlist = playlists_.at(each.id);
    recent.push_back(
        {each.id, each.name,
         computeRecent(playlist.trend, kTrendStats,
                       each.ranked ? &playlist.ratings : nullptr)});
  }
  return recent;
}

Records SummaryBuilder::recordsOf(const Summary& summary) {
  std::vector<std::int32_t> ranked;
  for (const PlaylistSummary& each : summary.playlists) {
    if (each.ranked) ranked.push_back(each.id);
  }
  const std::uint64_t latest =
      summary.sessions.empty() ? added_ : summary.sessions.back().firstMatch;
  return records_.finish(latest, ranked);
}

void SummaryBuilder::add(const Match& match) {
  Playlist& playlist = playlistOf(match.playlistId);
  PlaylistSummary& summary = playlist.summary;
  summary.figures.add(match);
  summary.ranked = summary.ranked || match.ranked;
  if (!match.playlistTitle.empty() && summary.name != match.playlistTitle) {
    summary.name = match.playlistTitle;
  }
  // The overall figures are the playlists' added up at the end; only the
  // streak needs the order.
  summary_.overall.streak.add(match.win);
  if (match.time) {
    summary_.firstTime = summary_.firstTime
                             ? std::min(*summary_.firstTime, *match.time)
                             : *match.time;
    summary_.lastTime = summary_.lastTime
                            ? std::max(*summary_.lastTime, *match.time)
                            : *match.time;
  }
  addToTrend(match, playlist, addToSession(match, playlist));
  records_.add(match);
  spread_.add(match);
  if (options_.keepRatings && match.rating != kNoRating) {
    // Both numbers count from 0, but the playlist's figures already include this match, hence the
    // 1 taken off. The fifth match overall and second in its playlist gets 4 and 1.
    summary_.ratings[match.playlistId].push_back(
        {match.time.value_or(LocalTime{}), static_cast<std::uint32_t>(added_),
         static_cast<std::uint32_t>(summary.figures.matches - 1), match.rating,
         match.time.has_value(), match.win});
  }
  ++added_;
}

void SummaryBuilder::addEarlier(const Match& match) {
  if (match.rating != kNoRating) {
    // The last rated call for a playlist wins.
    earlierRating_[match.playlistId] = match.rating;
  }
}

Summary SummaryBuilder::finish(std::uint64_t skippedRows) {
  // No later match will close the last session, and it has to be in summary_ before that is moved
  // out.
  if (session_.matches > 0) closeSession();
  Summary summary = std::move(summary_);
  summary.skippedRows = skippedRows;
  // Asked only now, since a playlist counts as ranked once any of its matches was, even the last.
  summary.insights = insights_.finish(
      [this](std::int32_t id) { return playlists_.at(id).summary.ranked; });
  for (auto& [id, playlist] : playlists_) {
    PlaylistSummary& each = playlist.summary;
    if (each.name.empty()) each.name = "Playlist " + std::to_string(id);
    summary.overall.addCounts(each.figures);
    summary.playlists.push_back(std::move(each));
  }
  // Most played first; playlists_ gave them in order of id.
  std::stable_sort(summary.playlists.begin(), summary.playlists.end(),
                   [](const PlaylistSummary& a, const PlaylistSummary& b) {
                     return a.figures.matches > b.figures.matches;
                   });
  // Needs the ranked flags and the closed sessions already in `summary`.
  summary.records = recordsOf(summary);
  summary.distributions = spread_.finish();
  if (options_.trends != Trends::kLeftOut) {
    // Only the playlists' summaries were moved out above; their trend inputs are still in
    // playlists_, found by id.
    summary.trends = trendsOf(summary.playlists);
    summary.recent = recentOf(summary.playlists);
  }
  return summary;
}

}  // namespace vantrelo::report
