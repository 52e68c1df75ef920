// Figures, streaks and sessions built match by match, and the filters.

#include "summary.h"

#include <algorithm>
#include <charconv>
#include <numeric>

namespace vantrelo::report {

namespace {

// Two matches without a time share a session, while a known time next to an unknown one splits it.
// The limit is exclusive: with a gap of 1800, matches 1799 seconds apart stay together and 1800
// apart do not.
bool sameSession(std::int64_t previous, std::int64_t time,
                 std::int64_t gapSeconds) {
  if (previous == kNoTime || time == kNoTime) return previous == time;
  // Clocks can be set back; a jump either way is a gap.
  const std::int64_t apart =
      time >= previous ? time - previous : previous - time;
  return apart < gapSeconds;
}

// Only A to Z change, whatever the locale, so the bytes of a multi-byte UTF-8 character pass
// through as they are.
char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool sameText(std::string_view a, std::string_view b) {
  // Sizes are compared first because std::equal takes no end for `b` and would read past a shorter
  // one.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace

// Ratings 500, 520, 510 give first 500, last 510 and peak 520, so change() is +10.
void Figures::addRating(std::int32_t value) {
  if (!rating) {
    rating = RatingRange{value, value, value};
  } else {
    rating->last = value;
    rating->peak = std::max(rating->peak, value);
  }
}

// Gives the playlist's index in order of first appearance, adding it when new. Indexes hold until
// finish() sorts the playlists.
std::size_t SummaryBuilder::playlistOf(std::int32_t id) {
  // Ids are small, so most are found in a flat table.
  const bool flat = id >= 0 && id < kFlatIds;
  if (flat) {
    const std::size_t found = flat_[static_cast<std::size_t>(id)];
    if (found != kNone) return found;
  } else if (const auto found = otherIds_.find(id); found != otherIds_.end()) {
    return found->second;
  }
  const std::size_t p = summary_.playlists.size();
  if (flat) {
    flat_[static_cast<std::size_t>(id)] = p;
  } else {
    otherIds_.emplace(id, p);
  }
  // These four vectors share one index and must grow together.
  summary_.playlists.push_back({id, {}, false, {}});
  // The maximum stands for "no key yet", so add() accepts the first key even when its title is
  // empty.
  titleOf_.push_back(std::numeric_limits<std::uint32_t>::max());
  // Looked up only when the playlist is first seen, so addEarlier() has to run before the first
  // add() for that id.
  const auto earlier = earlierRating_.find(id);
  lastRating_.push_back(earlier == earlierRating_.end() ? kNoRating
                                                        : earlier->second);
  inSession_.push_back(kNone);
  return p;
}

void SummaryBuilder::closeSession() {
  // Clears only the entries this session set, so closing costs nothing for playlists it did not
  // touch.
  for (const RatingChange& change : session_.ratings) {
    inSession_[change.playlist] = kNone;
  }
  summary_.sessions.push_back(std::move(session_));
  session_ = Session{};
}

void SummaryBuilder::add(const Match& match, const Playlists& playlists) {
  const PlaylistKey& key = playlists[match.playlist];
  // This may grow the playlists vector and move its elements, so the reference is taken
  // afterwards.
  const std::size_t p = playlistOf(key.id);
  PlaylistSummary& playlist = summary_.playlists[p];
  playlist.figures.add(match);
  playlist.ranked = playlist.ranked || match.ranked;
  if (!key.title.empty() ||
      titleOf_[p] == std::numeric_limits<std::uint32_t>::max()) {
    titleOf_[p] = match.playlist;
  }
  // The overall figures are the playlists' added up at the end; only the
  // streak needs the order.
  summary_.overall.streak.add(match.win);
  if (match.timeKnown) {
    if (summary_.firstTime == kNoTime || match.time < summary_.firstTime) {
      summary_.firstTime = match.time;
    }
    summary_.lastTime = std::max(summary_.lastTime, match.time);
  }

  // The gap runs from the previous match, not the session's start, so a session can last far
  // longer than the gap.
  if (session_.matches > 0 && !sameSession(previousTime_, match.time, gap_)) {
    closeSession();
  }
  previousTime_ = match.time;
  if (session_.matches == 0) {
    // Room for every playlist's change at once: one allocation a session.
    session_.ratings.reserve(summary_.playlists.size());
    session_.firstMatch = added_;
    session_.start = session_.end = match.time;
  } else {
    // sameSession() never mixes known and unknown times, so the minimum and maximum here compare
    // like with like.
    session_.start = std::min(session_.start, match.time);
    session_.end = std::max(session_.end, match.time);
  }
  ++session_.matches;
  session_.wins += match.win ? 1u : 0u;
  if (match.rating != kNoRating) {
    if (inSession_[p] == kNone) {
      inSession_[p] = session_.ratings.size();
      // With 500 before the session, ratings 510 then 505 give 500 to 505. With nothing before,
      // they give 510 to 505. lastRating_ is therefore updated only after this read.
      const std::int32_t from =
          lastRating_[p] != kNoRating ? lastRating_[p] : match.rating;
      session_.ratings.push_back({p, from, match.rating});
    } else {
      session_.ratings[inSession_[p]].to = match.rating;
    }
    lastRating_[p] = match.rating;
  }
  ++added_;
}

void SummaryBuilder::addEarlier(const Match& match,
                                const Playlists& playlists) {
  if (match.rating != kNoRating) {
    // A later call overwrites an earlier one, so matches given in time order leave the latest
    // rating.
    earlierRating_[playlists[match.playlist].id] = match.rating;
  }
}

// Moves the collected summary out, so the builder is spent afterwards.
Summary SummaryBuilder::finish(const Playlists& playlists,
                               std::uint64_t skippedRows) {
  if (session_.matches > 0) closeSession();
  Summary summary = std::move(summary_);
  summary.skippedRows = skippedRows;
  Figures& overall = summary.overall;
  for (const PlaylistSummary& playlist : summary.playlists) {
    overall.addCounts(playlist.figures);
  }
  // Names are set before sorting because titleOf_ still uses the old indexes.
  for (std::size_t p = 0; p < summary.playlists.size(); ++p) {
    PlaylistSummary& playlist = summary.playlists[p];
    playlist.name = playlists[titleOf_[p]].title;
    if (playlist.name.empty()) {
      playlist.name = "Playlist " + std::to_string(playlist.id);
    }
  }
  // Most played first; the sessions follow the playlists to their places.
  std::vector<std::size_t> order(summary.playlists.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const auto& x = summary.playlists[a];
    const auto& y = summary.playlists[b];
    if (x.figures.matches != y.figures.matches) {
      return x.figures.matches > y.figures.matches;
    }
    // Ids are unique here, so ties always fall the same way.
    return x.id < y.id;
  });
  std::vector<std::size_t> placeOf(order.size());
  std::vector<PlaylistSummary> sorted;
  sorted.reserve(order.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    // The inverse of `order`: with order {2, 0, 1}, old index 2 maps to place 0, 0 to 1 and 1 to
    // 2.
    placeOf[order[i]] = i;
    sorted.push_back(std::move(summary.playlists[order[i]]));
  }
  summary.playlists = std::move(sorted);
  for (Session& each : summary.sessions) {
    for (RatingChange& change : each.ratings) {
      change.playlist = placeOf[change.playlist];
    }
  }
  return summary;
}

MatchFilter::MatchFilter(const Filter& filter) : since_(filter.since) {
  for (const std::string& value : filter.playlists) {
    Wanted w;
    w.value = value;
    std::int32_t id = 0;
    const auto [ptr, ec] =
        std::from_chars(value.data(), value.data() + value.size(), id);
    // The whole value must parse: "13" becomes an id, while "13a", "+13" or a number too large for
    // 32 bits stays a title.
    if (ec == std::errc() && ptr == value.data() + value.size() &&
        !value.empty()) {
      w.id = id;
    }
    wanted_.push_back(std::move(w));
  }
}

bool MatchFilter::tooEarly(const Match& match) const {
  // With a limit set, a match without a time counts as too early; one exactly at the limit is
  // kept.
  return since_ && (match.time == kNoTime || match.time < *since_);
}

bool MatchFilter::wantedPlaylist(const Match& match, const Playlists& playlists,
                                 bool note) {
  if (wanted_.empty()) return true;
  bool any = false;
  // No early exit on a hit, since each value that fits must be marked as matched.
  for (Wanted& w : wanted_) {
    bool hit = false;
    if (w.id) {
      hit = *w.id == playlists[match.playlist].id;
    } else {
      // Keys can appear after the cache was sized; growing it keeps the answers already known, so
      // each title is compared once per value.
      if (w.titles.size() <= match.playlist) {
        w.titles.resize(playlists.size(), -1);
      }
      signed char& known = w.titles[match.playlist];
      if (known < 0) {
        known = sameText(playlists[match.playlist].title, w.value) ? 1 : 0;
      }
      hit = known == 1;
    }
    if (note) w.matched = w.matched || hit;
    any = any || hit;
  }
  return any;
}

bool MatchFilter::keep(const Match& match, const Playlists& playlists) {
  // The time test comes first, so a match that is too early never marks a value as matched.
  return !tooEarly(match) && wantedPlaylist(match, playlists, true);
}

bool MatchFilter::onlyEarlier(const Match& match, const Playlists& playlists) {
  return tooEarly(match) && wantedPlaylist(match, playlists, false);
}

std::vector<std::string> MatchFilter::unmatched() const {
  std::vector<std::string> values;
  for (const Wanted& w : wanted_) {
    if (!w.matched) values.push_back(w.value);
  }
  return values;
}

}  // namespace vantrelo::report
