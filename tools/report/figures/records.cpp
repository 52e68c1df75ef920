// Records kept match by match: a stat's best few in a short sorted list, a
// run from its first match, and per playlist its peak and best session.
#include "figures/records.h"

#include <algorithm>

namespace vantrelo::report {

void RecordsBuilder::addStat(StatRecords& records, const RecordMatch& match) {
  std::vector<RecordMatch>& best = records.best;
  if (match.value <= 0) return;
  // The tally is settled before the insert below, while the front still holds the old best: values
  // 5, 5, 8 take it to 1, 2, then back to 1.
  if (best.empty() || match.value > best.front().value) {
    records.reached = 1;
  } else if (match.value == best.front().value) {
    // Counted even when the list is full, so six equal bests give 6 here and five entries kept.
    ++records.reached;
  }
  // An equal value came earlier and stays ahead.
  if (best.size() == kRecordsKept && match.value <= best.back().value) return;
  // The comparison is reversed because the list descends; 7 into 9, 7, 4 lands before the 4.
  const auto at = std::upper_bound(
      best.begin(), best.end(), match.value,
      [](std::int64_t value, const RecordMatch& m) { return value > m.value; });
  best.insert(at, match);
  if (best.size() > kRecordsKept) best.pop_back();
}

void RecordsBuilder::add(const Match& match) {
  RecordMatch record{.time = match.time,
                     .playlistId = match.playlistId,
                     .win = match.win,
                     .number = added_++};
  for (std::size_t s = 0; s < std::size(kStats); ++s) {
    record.value = match.stats.*kStats[s].value;
    addStat(records_.stats[s], record);
  }
  run_.add(match.win);
  if (run_.length == 1) runFirst_ = match.time;
  RunRecord& longest =
      match.win ? records_.longestWins : records_.longestLosses;
  // Tested after every match, so a run still going at the end counts without a closing step; a
  // later run as long changes nothing.
  if (run_.length > longest.length) {
    longest = {run_.length, runFirst_, match.time};
  }
  Playlist& playlist = playlists_[match.playlistId];
  // Tallied before the rating check returns, so matches without a rating still count in the
  // session's wins and losses.
  ++playlist.session.matches;
  playlist.session.wins += match.win ? 1u : 0u;
  if (match.rating == kNoRating) return;
  if (!playlist.peak || match.rating > playlist.peak->rating) {
    playlist.peak = {match.playlistId, match.rating, match.time};
  }
}

// Reads the session's tallies, so closeSession calls it before zeroing them.
void RecordsBuilder::weighSession(const std::optional<LocalTime>& start,
                                  std::int32_t playlistId,
                                  std::int64_t change) {
  Playlist& playlist = playlists_[playlistId];
  // The first session is taken whatever its change, so a playlist that only lost rating still has
  // a best.
  if (playlist.best && change <= playlist.best->change) return;
  playlist.best = {playlistId, start, playlist.session.wins,
                   playlist.session.matches - playlist.session.wins, change};
}

Records RecordsBuilder::finish(std::uint64_t latestSession,
                               const std::vector<std::int32_t>& rankedOrder) {
  // Moves the records out, so the builder is spent after this call.
  Records records = std::move(records_);
  for (StatRecords& stat : records.stats) {
    for (RecordMatch& match : stat.best) {
      match.fresh = match.number >= latestSession;
    }
  }
  // Playlists missing from `rankedOrder` are left out, even with a peak.
  for (const std::int32_t id : rankedOrder) {
    const auto playlist = playlists_.find(id);
    if (playlist == playlists_.end()) continue;
    if (playlist->second.peak) records.peaks.push_back(*playlist->second.peak);
    if (playlist->second.best) {
      records.bestSessions.push_back(*playlist->second.best);
    }
  }
  return records;
}

}  // namespace vantrelo::report
