// The figures computed from a player's matches: counts per playlist and
// overall, streaks, playlist names and sessions.
#include "figures/summary.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <string>

#include "read/log_time.h"
#include "read/match.h"
#include "read_test_util.h"

namespace {

using namespace vantrelo::report;
using reporttest::minutes;
using reporttest::row;
using reporttest::summaryOf;

TEST(Summarize, CountsPerPlaylistAndOverall) {
  // A row takes the playlist's id, its title, win, rating, time and goals, so playlist 11 has
  // goals 2 + 3 + 1 = 6 and ratings 1000, 1015, 1005.
  const Summary s = summaryOf(
      (row(11, "Ranked Doubles", true, 1000, "2024-03-01 19:00:00", 2) +
       row(13, "Ranked Standard", false, 700, "2024-03-01 19:10:00", 0) +
       row(11, "Ranked Doubles", true, 1015, "2024-03-01 19:20:00", 3) +
       row(11, "Ranked Doubles", false, 1005, "2024-03-01 19:30:00", 1)),
      minutes{60});
  ASSERT_EQ(s.playlists.size(), 2u);
  const PlaylistSummary& doubles = s.playlists[0];
  EXPECT_EQ(doubles.name, "Ranked Doubles");
  EXPECT_EQ(doubles.figures.matches, 3u);
  EXPECT_EQ(doubles.figures.wins, 2u);
  EXPECT_EQ(doubles.figures.losses(), 1u);
  EXPECT_EQ(doubles.figures.stats.goals, 6);
  ASSERT_TRUE(doubles.figures.rating);
  EXPECT_EQ(doubles.figures.rating->first, 1000);
  EXPECT_EQ(doubles.figures.rating->last, 1005);
  // The peak is the middle match's rating, so it differs from both first and last; the change is
  // last minus first, 1005 - 1000.
  EXPECT_EQ(doubles.figures.rating->peak, 1015);
  EXPECT_EQ(doubles.figures.rating->change(), 5);
  EXPECT_EQ(s.overall.matches, 4u);
  // The overall figures span both playlists and carry no rating, while the streak runs across
  // them: win, loss, win, loss ends in a run of one.
  EXPECT_FALSE(s.overall.rating);
  EXPECT_EQ(s.overall.streak.length, 1u);
  EXPECT_FALSE(s.overall.streak.win);
  EXPECT_EQ(s.playlists[1].figures.streak.length, 1u);
  EXPECT_FALSE(s.playlists[1].figures.streak.win);
}

TEST(Summarize, StreakIsTheRunTheLatestMatchBelongsTo) {
  std::string rows;
  for (const bool win : {true, true, false, false, false}) {
    // With no times, the rows' order in the log decides which match is the latest.
    rows += row(11, "R", win, 1000, "");
  }
  Summary s = summaryOf(rows);
  EXPECT_EQ(s.overall.streak.length, 3u);
  EXPECT_FALSE(s.overall.streak.win);
  // One win after the three losses makes the current run 1, while the longest runs stay at 2 wins
  // and 3 losses.
  s = summaryOf(rows + row(11, "R", true, 1000, ""));
  EXPECT_EQ(s.overall.streak.length, 1u);
  EXPECT_TRUE(s.overall.streak.win);
  EXPECT_EQ(s.overall.streak.longestWins, 2u);
  EXPECT_EQ(s.overall.streak.longestLosses, 3u);
  EXPECT_EQ(summaryOf("").overall.streak.length, 0u);
}

TEST(Summarize, PlaylistsAreGroupedByIdAndNamedByTheirLatestTitle) {
  // Playlist 11 ends on an empty title, which must not replace the name before it; 27 never has a
  // title and is named by its id.
  const Summary s =
      summaryOf((row(11, "Doubles", true, 1, "") +
                 row(11, "Ranked Doubles", true, 2, "") +
                 row(11, "", true, 3, "") + row(27, "", true, 4, "")),
                minutes{60});
  ASSERT_EQ(s.playlists.size(), 2u);
  EXPECT_EQ(s.playlists[0].name, "Ranked Doubles");
  EXPECT_EQ(s.playlists[1].name, "Playlist 27");
}

TEST(Sessions, AGapOfTheLimitOrMoreStartsANewSession) {
  // The gap of 59:59 stays in the session; the next, from 19:59:59 to 20:59:59, is exactly the 60
  // minutes and splits, as does the one overnight.
  const Summary s =
      summaryOf((row(11, "R", true, 1000, "2024-03-01 19:00:00") +
                 row(11, "R", true, 1010, "2024-03-01 19:59:59") +
                 row(11, "R", false, 1001, "2024-03-01 20:59:59") +
                 row(11, "R", false, 995, "2024-03-02 09:00:00")),
                minutes{60});
  ASSERT_EQ(s.sessions.size(), 3u);
  EXPECT_EQ(s.sessions[0].matches, 2u);
  EXPECT_EQ(s.sessions[1].matches, 1u);
  EXPECT_EQ(s.sessions[2].matches, 1u);
  // The change counts from the rating before the session.
  ASSERT_EQ(s.sessions[1].ratings.size(), 1u);
  EXPECT_EQ(s.sessions[1].ratings[0].from, 1010);
  EXPECT_EQ(s.sessions[1].ratings[0].to, 1001);
  // The first session has no rating before it, so it counts from its own first match.
  EXPECT_EQ(s.sessions[0].ratings[0].from, 1000);
  EXPECT_EQ(s.sessions[0].ratings[0].to, 1010);

  const Summary wide = summaryOf((row(11, "R", true, 1, "2024-03-01 19:00:00") +
                                  row(11, "R", true, 2, "2024-03-01 20:59:59")),
                                 minutes{120});
  EXPECT_EQ(wide.sessions.size(), 1u);
}

// Thirteen evenings of two matches each, fed to a builder that keeps every
// session and to one that keeps only the latest: the second holds the last
// ten of the first's, and still knows where each of the thirteen starts.
TEST(Sessions, KeepingOnlyTheLatestStillCountsEveryOne) {
  SummaryBuilder all(minutes{60});
  SummaryBuilder latest(
      minutes{60}, {.sessions = Sessions::kLatest, .trends = Trends::kLeftOut});
  const LocalTime first = parseSince("2024-03-01 19:00:00").value();
  for (int evening = 0; evening < 13; ++evening) {
    for (int i = 0; i < 2; ++i) {
      Match match;
      match.playlistId = 11;
      match.win = (evening + i) % 3 == 0;
      match.rating = 1000 + evening * 10 + i;
      // Both times are set by hand, as these matches are built here and not read from rows.
      // Evenings lie 23 h 40 min apart from last match to first, so each is its own session.
      match.time = match.sortTime = first + std::chrono::hours{24 * evening} +
                                    std::chrono::minutes{20 * i};
      all.add(match);
      latest.add(match);
    }
  }
  const Summary every = all.finish(0);
  const Summary kept = latest.finish(0);
  ASSERT_EQ(every.sessions.size(), 13u);
  ASSERT_EQ(kept.sessions.size(), kLatestSessions);
  EXPECT_EQ(kept.sessionStarts, every.sessionStarts);
  EXPECT_EQ(kept.sessionStarts.size(), 13u);
  // Starts count matches from 0: the thirteenth evening comes after 12 * 2 = 24.
  EXPECT_EQ(kept.sessionStarts.back(), 24u);
  for (std::size_t i = 0; i < kLatestSessions; ++i) {
    // Lines up the kept ten with the last ten of thirteen: i = 0 compares session 13 - 10 = 3.
    const Session& a = every.sessions[13 - kLatestSessions + i];
    const Session& b = kept.sessions[i];
    EXPECT_EQ(b.firstMatch, a.firstMatch);
    EXPECT_EQ(b.wins, a.wins);
    ASSERT_EQ(b.ratings.size(), 1u);
    // The first kept session starts from 1021, the last rating of an evening that isn't kept, so
    // that rating must outlive its session in the builder.
    EXPECT_EQ(b.ratings[0].from, a.ratings[0].from);
    EXPECT_EQ(b.ratings[0].to, a.ratings[0].to);
  }
}

}  // namespace
