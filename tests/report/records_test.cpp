// Records over histories small enough to check by hand: the best matches
// per stat with ties held by the earliest, the stat never reached, the
// longest runs and their ends, the peak's first match, the best session
// per playlist and the "new" mark of the latest session.
#include "figures/records.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "figures/summary.h"
#include "log_row.h"

namespace {

using namespace vantrelo::report;
using std::chrono::minutes;

const LocalTime kStart{
    std::chrono::local_days{std::chrono::year{2026} / 3 / 2} +
    std::chrono::hours{20}};

// Matches fed in order to a summary; each is `after` the one before.
class History {
 public:
  History& add(bool win, std::int64_t saves, std::int32_t rating = kNoRating,
               std::int32_t playlist = 11, minutes after = minutes{10},
               bool timed = true) {
    time_ += after;
    Match match;
    if (timed) match.time = time_;
    match.sortTime = time_;
    match.win = win;
    match.stats.saves = saves;
    match.stats.goals = win ? 1 : 0;
    match.rating = rating;
    match.playlistId = playlist;
    match.ranked = playlist != 6;
    builder_.add(match);
    return *this;
  }
  Summary finish() { return builder_.finish(0); }
  LocalTime at(int tenMinutesIn) const {
    return kStart + minutes{10} * tenMinutesIn;
  }

 private:
  LocalTime time_ = kStart;
  SummaryBuilder builder_{minutes{60}};
};

std::vector<std::pair<std::int64_t, std::uint64_t>> valuesAndNumbers(
    const StatRecords& records) {
  std::vector<std::pair<std::int64_t, std::uint64_t>> out;
  for (const RecordMatch& m : records.best) out.emplace_back(m.value, m.number);
  return out;
}

const StatRecords& saves(const Summary& s) { return s.records.stats[2]; }

TEST(StatRecords, KeepTheFiveBestWithTiesHeldByTheEarliest) {
  struct Case {
    const char* what;
    std::vector<std::int64_t> saves;
    std::vector<std::pair<std::int64_t, std::uint64_t>> best;
    std::uint64_t reached;
  };
  const Case cases[] = {
      {"a tie for the record goes to the first to reach it",
       {2, 5, 1, 5, 3},
       {{5, 1}, {5, 3}, {3, 4}, {2, 0}, {1, 2}},
       2},
      {"only the five best are kept, a later equal one left out",
       {4, 4, 4, 4, 4, 4, 6},
       {{6, 6}, {4, 0}, {4, 1}, {4, 2}, {4, 3}},
       1},
      {"a new best takes the lead and restarts the count",
       {3, 3, 7, 1, 7, 7, 2},
       {{7, 2}, {7, 4}, {7, 5}, {3, 0}, {3, 1}},
       3},
      {"matches without one are no record", {0, 2, 0, 0}, {{2, 1}}, 1},
      {"a stat never reached has none", {0, 0, 0}, {}, 0},
  };
  for (const Case& c : cases) {
    History history;
    for (const std::int64_t value : c.saves) history.add(true, value);
    const Summary s = history.finish();
    EXPECT_EQ(valuesAndNumbers(saves(s)), c.best) << c.what;
    EXPECT_EQ(saves(s).reached, c.reached) << c.what;
    // Every stat has its entry, in the stat list's order, reached or not.
    EXPECT_TRUE(s.records.stats[4].best.empty()) << c.what;  // demos
  }
}

TEST(StatRecords, NameTheMatchItsTimePlaylistAndResult) {
  History history;
  history.add(true, 1, kNoRating, 11)
      .add(false, 4, kNoRating, 13, minutes{10}, false);
  const Summary s = history.finish();
  ASSERT_EQ(saves(s).best.size(), 2u);
  const RecordMatch& best = saves(s).best.front();
  EXPECT_EQ(best.value, 4);
  EXPECT_EQ(best.number, 1u);
  EXPECT_EQ(best.playlistId, 13);
  EXPECT_FALSE(best.win);
  EXPECT_EQ(best.time, std::nullopt);  // its row had no time of its own
}

TEST(StatRecords, AreNewOnlyWhenSetInTheLatestSession) {
  History history;
  // Two sessions: 5 saves in the first; the latest ties it, then sets a
  // new record of 6.
  history.add(true, 5)
      .add(false, 2)
      .add(true, 5, kNoRating, 11, minutes{120})
      .add(false, 6);
  const Summary s = history.finish();
  ASSERT_EQ(s.sessions.size(), 2u);
  const std::vector<RecordMatch>& best = saves(s).best;
  ASSERT_EQ(best.size(), 4u);
  EXPECT_EQ(best[0].value, 6);
  EXPECT_TRUE(best[0].fresh);
  EXPECT_FALSE(best[1].fresh);  // the first 5, in the first session
  EXPECT_TRUE(best[2].fresh);   // the later 5
  EXPECT_FALSE(best[3].fresh);

  History tied;
  tied.add(true, 5).add(true, 5, kNoRating, 11, minutes{120});
  const Summary t = tied.finish();
  // A tie in the latest session does not take the record from the first.
  EXPECT_FALSE(saves(t).best.front().fresh);
  EXPECT_EQ(saves(t).reached, 2u);
}

TEST(RunRecords, AreTheEarliestLongestWithTheirFirstAndLastTimes) {
  History history;
  // W W L L L W W W L L L
  for (const bool win : {true, true, false, false, false, true, true, true,
                         false, false, false}) {
    history.add(win, 0);
  }
  const Summary s = history.finish();
  EXPECT_EQ(s.records.longestWins.length, 3u);
  EXPECT_EQ(s.records.longestWins.first, history.at(6));
  EXPECT_EQ(s.records.longestWins.last, history.at(8));
  // Two runs of 3 losses: the earlier holds.
  EXPECT_EQ(s.records.longestLosses.length, 3u);
  EXPECT_EQ(s.records.longestLosses.first, history.at(3));
  EXPECT_EQ(s.records.longestLosses.last, history.at(5));
  EXPECT_EQ(s.records.longestWins.length, s.overall.streak.longestWins);
}

TEST(RunRecords, NoneWithoutAWin) {
  History history;
  history.add(false, 0).add(false, 0);
  const Summary s = history.finish();
  EXPECT_EQ(s.records.longestWins.length, 0u);
  EXPECT_EQ(s.records.longestWins.first, std::nullopt);
  EXPECT_EQ(s.records.longestLosses.length, 2u);
}

TEST(RatingRecords, PeakIsDatedByTheFirstMatchToReachIt) {
  History history;
  history.add(true, 0, 1010)
      .add(false, 0, 1000)
      .add(true, 0, 1010)
      .add(true, 0, 1020)
      .add(false, 0, 1010)
      .add(true, 0, 1020)
      .add(true, 0, 640, 6);  // casual: unranked, no peak
  const Summary s = history.finish();
  ASSERT_EQ(s.records.peaks.size(), 1u);
  EXPECT_EQ(s.records.peaks[0].playlistId, 11);
  EXPECT_EQ(s.records.peaks[0].rating, 1020);
  EXPECT_EQ(s.records.peaks[0].time, history.at(4));
}

TEST(RatingRecords, BestSessionIsTheLargestChangeInItsPlaylist) {
  History history;
  // Session 1: doubles 1000 → 1020 (+20), 2–0 there, a standard loss too.
  history.add(true, 0, 1000).add(true, 0, 1020).add(false, 0, 800, 13);
  // Session 2: doubles 1020 → 1010 (-10); standard 800 → 830 (+30).
  history.add(false, 0, 1010, 11, minutes{120}).add(true, 0, 830, 13);
  // Session 3: doubles 1010 → 1030 (+20 again: the earlier one holds).
  history.add(true, 0, 1030, 11, minutes{120})
      .add(false, 0, 1030)
      .add(true, 0, kNoRating);
  const Summary s = history.finish();
  ASSERT_EQ(s.records.bestSessions.size(), 2u);
  const SessionRecord& doubles = s.records.bestSessions[0];
  EXPECT_EQ(doubles.playlistId, 11);
  EXPECT_EQ(doubles.change, 20);
  EXPECT_EQ(doubles.start, history.at(1));
  EXPECT_EQ(doubles.wins, 2u);
  EXPECT_EQ(doubles.losses, 0u);  // the standard loss is not counted
  const SessionRecord& standard = s.records.bestSessions[1];
  EXPECT_EQ(standard.playlistId, 13);
  EXPECT_EQ(standard.change, 30);
  EXPECT_EQ(standard.start, history.at(4) + minutes{110});
  EXPECT_EQ(standard.wins, 1u);
  EXPECT_EQ(standard.losses, 0u);
}

}  // namespace
