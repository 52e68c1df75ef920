// Reading logs into matches, and the figures, streaks, sessions and filters
// computed from them.
#include "summary.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "match_log.h"
#include "report_test_util.h"
#include "support.h"

namespace {

using namespace vantrelo::report;

// One data row; the other columns are fixed.
std::string row(int playlistId, const std::string& title, bool win, int rating,
                const std::string& time, int goals = 1, int ranked = 1) {
  return "0,0," + std::to_string(goals) + "," + std::to_string(rating) + ",0," +
         title + "," + std::to_string(playlistId) + "," +
         std::to_string(ranked) + ",0,100,1," + time + "," + (win ? "1" : "0") +
         "\r\n";
}

struct Read {
  MatchLog log;
  std::vector<Problem> problems;
};

Read readText(const std::vector<std::string>& files) {
  testsupport::TempWorkdir dir;
  Read read;
  std::vector<std::filesystem::path> names;
  for (const std::string& bytes : files) {
    names.push_back("log" + std::to_string(names.size()) + ".csv");
    testsupport::writeFileBytes(names.back(), bytes);
  }
  readLogFiles(names, read.log,
               [&](const Problem& p) { read.problems.push_back(p); });
  return read;
}

MatchLog logOf(const std::string& rows) {
  return readText({reporttest::kHeader + rows}).log;
}

TEST(ReadLog, NoHeaderIsAnError) {
  testsupport::TempWorkdir dir;
  testsupport::writeFileBytes(
      "x.csv", row(11, "Ranked Doubles", true, 1000, "2024-03-01 19:00:00"));
  MatchLog log;
  try {
    readLogFiles({"x.csv"}, log, nullptr);
    FAIL() << "no error";
  } catch (const LogError& e) {
    EXPECT_NE(std::string(e.what()).find("x.csv: no header row: line 1"),
              std::string::npos)
        << e.what();
  }
}

TEST(ReadLog, BlankLinesAloneAreAnEmptyLog) {
  const Read read = readText({"\r\n\r\n"});
  EXPECT_TRUE(read.log.matches.empty());
  EXPECT_TRUE(read.problems.empty());
}

TEST(ReadLog, MissingFileAndDirectoryAreErrors) {
  testsupport::TempWorkdir dir;
  MatchLog log;
  EXPECT_THROW(readLogFiles({"absent.csv"}, log, nullptr), LogError);
  EXPECT_THROW(readLogFiles({"."}, log, nullptr), LogError);
}

TEST(ReadLog, StrayQuoteDoesNotSwallowTheRowsAfterIt) {
  // The quote opened on line 2 closes at the first quote of line 4, which
  // is followed by a comma: a well-formed field running over three lines,
  // in a record that then makes no sense. Lines 3 and 4 are read again.
  const Read read = readText(
      {std::string(reporttest::kHeader) +
       "0,0,\"1,1000,0,Ranked Doubles,11,1,0,100,1,2024-03-01 19:00:00,1\r\n" +
       row(11, "Ranked Doubles", true, 1010, "2024-03-01 19:10:00") +
       row(30, "\",Odd\"", false, 1200, "2024-03-01 19:20:00")});
  ASSERT_EQ(read.problems.size(), 1u);
  EXPECT_EQ(read.problems[0].line, 2u);
  ASSERT_EQ(read.log.matches.size(), 2u);
  EXPECT_EQ(read.log.matches[0].rating, 1010);
  EXPECT_EQ(read.log.title(read.log.matches[1]), ",Odd");
}

TEST(ReadLog, RowsWithoutATimeKeepThePlaceOfTheRowBefore) {
  const MatchLog log = logOf(
      row(11, "R", true, 1, "") + row(11, "R", true, 2, "2024-03-01 19:00:00") +
      row(11, "R", true, 3, "") + row(11, "R", true, 4, "2024-03-01 19:30:00"));
  ASSERT_EQ(log.matches.size(), 4u);
  EXPECT_EQ(log.matches[0].time, kNoTime);
  EXPECT_FALSE(log.matches[2].timeKnown);
  EXPECT_EQ(log.matches[2].time, log.matches[1].time);
  EXPECT_TRUE(log.matches[3].timeKnown);
}

TEST(ReadLog, MissingRatingIsNoRating) {
  const MatchLog log = logOf(row(11, "R", true, kNoRating, "") +
                             "0,0,1,,0,R,11,1,0,100,1,,1\r\n");
  ASSERT_EQ(log.matches.size(), 2u);
  EXPECT_EQ(log.matches[0].rating, kNoRating);
  EXPECT_EQ(log.matches[1].rating, kNoRating);
}

TEST(ReadLog, NumbersOfAnyLengthAndSign) {
  const MatchLog log = logOf(
      "-3,12345,-1,-120,0,R,-7,1,250,100,1000000,,1\r\n"
      "0,0,1,-2147483647,0,R,2147483647,1,0,100,1,,1\r\n"
      "0,0,1,900,-1,R,11,1,0,100,1,,1\r\n"
      "0,0,1,2147483648,0,R,11,1,0,100,1,,1\r\n"
      "0,0,1,9,0,R,1a,1,0,100,1,,1\r\n");
  ASSERT_EQ(log.matches.size(), 2u);
  const Match& m = log.matches[0];
  EXPECT_EQ(m.assists, -3);
  EXPECT_EQ(m.demos, 12345);
  EXPECT_EQ(m.goals, -1);
  EXPECT_EQ(m.rating, -120);
  EXPECT_EQ(log.playlistId(m), -7);
  EXPECT_EQ(m.saves, 250);
  EXPECT_EQ(m.shots, 1000000);
  EXPECT_EQ(log.matches[1].rating, -2147483647);
  EXPECT_EQ(log.playlistId(log.matches[1]), 2147483647);
  EXPECT_EQ(log.skippedRows, 3u);  // MVP -1, MMR too big, id "1a"
}

TEST(ReadLog, FlagsMayBeAnyUnsignedValue) {
  const MatchLog log = logOf("0,0,1,900,7,R,11,2,0,100,1,,1\r\n");
  ASSERT_EQ(log.matches.size(), 1u);
  EXPECT_TRUE(log.matches[0].mvp);
  EXPECT_TRUE(log.matches[0].ranked);
}

TEST(MergedLogs, MergesFilesByTimeEachInItsOwnOrder) {
  const std::string a = std::string(reporttest::kHeader) +
                        row(11, "R", true, 1, "2024-03-01 19:00:00") +
                        row(11, "R", true, 4, "2024-03-04 19:00:00");
  // A clock set back between its two rows: the file's order stands.
  const std::string b = std::string(reporttest::kHeader) +
                        row(11, "R", false, 2, "2024-03-02 19:00:00") +
                        row(11, "R", false, 3, "2024-02-01 19:00:00");
  const std::string c = std::string(reporttest::kHeader) +
                        row(11, "R", false, 5, "2024-03-04 19:00:00");
  const MatchLog merged = readText({a, b, c}).log;
  std::vector<int> ratings;
  for (const Match& m : merged.matches) ratings.push_back(m.rating);
  EXPECT_EQ(ratings, (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST(Summarize, CountsPerPlaylistAndOverall) {
  const Summary s = summarize(
      logOf(row(11, "Ranked Doubles", true, 1000, "2024-03-01 19:00:00", 2) +
            row(13, "Ranked Standard", false, 700, "2024-03-01 19:10:00", 0) +
            row(11, "Ranked Doubles", true, 1015, "2024-03-01 19:20:00", 3) +
            row(11, "Ranked Doubles", false, 1005, "2024-03-01 19:30:00", 1)),
      3600);
  ASSERT_EQ(s.playlists.size(), 2u);
  const PlaylistSummary& doubles = s.playlists[0];
  EXPECT_EQ(doubles.name, "Ranked Doubles");
  EXPECT_EQ(doubles.figures.matches, 3u);
  EXPECT_EQ(doubles.figures.wins, 2u);
  EXPECT_EQ(doubles.figures.losses(), 1u);
  EXPECT_EQ(doubles.figures.goals, 6);
  ASSERT_TRUE(doubles.figures.rating);
  EXPECT_EQ(doubles.figures.rating->first, 1000);
  EXPECT_EQ(doubles.figures.rating->last, 1005);
  EXPECT_EQ(doubles.figures.rating->peak, 1015);
  EXPECT_EQ(doubles.figures.rating->change(), 5);
  EXPECT_EQ(s.overall.matches, 4u);
  EXPECT_FALSE(s.overall.rating);
  EXPECT_EQ(s.overall.streak.length, 1u);
  EXPECT_FALSE(s.overall.streak.win);
  EXPECT_EQ(s.playlists[1].figures.streak.length, 1u);
  EXPECT_FALSE(s.playlists[1].figures.streak.win);
}

TEST(Summarize, StreakIsTheRunTheLatestMatchBelongsTo) {
  std::string rows;
  for (const bool win : {true, true, false, false, false}) {
    rows += row(11, "R", win, 1000, "");
  }
  Summary s = summarize(logOf(rows), 3600);
  EXPECT_EQ(s.overall.streak.length, 3u);
  EXPECT_FALSE(s.overall.streak.win);
  s = summarize(logOf(rows + row(11, "R", true, 1000, "")), 3600);
  EXPECT_EQ(s.overall.streak.length, 1u);
  EXPECT_TRUE(s.overall.streak.win);
  EXPECT_EQ(summarize(MatchLog{}, 3600).overall.streak.length, 0u);
}

TEST(Summarize, PlaylistsAreGroupedByIdAndNamedByTheirLatestTitle) {
  const Summary s =
      summarize(logOf(row(11, "Doubles", true, 1, "") +
                      row(11, "Ranked Doubles", true, 2, "") +
                      row(11, "", true, 3, "") + row(27, "", true, 4, "")),
                3600);
  ASSERT_EQ(s.playlists.size(), 2u);
  EXPECT_EQ(s.playlists[0].name, "Ranked Doubles");
  EXPECT_EQ(s.playlists[1].name, "Playlist 27");
}

TEST(Sessions, AGapOfTheLimitOrMoreStartsANewSession) {
  const Summary s =
      summarize(logOf(row(11, "R", true, 1000, "2024-03-01 19:00:00") +
                      row(11, "R", true, 1010, "2024-03-01 19:59:59") +
                      row(11, "R", false, 1001, "2024-03-01 20:59:59") +
                      row(11, "R", false, 995, "2024-03-02 09:00:00")),
                3600);
  ASSERT_EQ(s.sessions.size(), 3u);
  EXPECT_EQ(s.sessions[0].matches, 2u);
  EXPECT_EQ(s.sessions[1].matches, 1u);
  EXPECT_EQ(s.sessions[2].matches, 1u);
  // The change counts from the rating before the session.
  ASSERT_EQ(s.sessions[1].ratings.size(), 1u);
  EXPECT_EQ(s.sessions[1].ratings[0].from, 1010);
  EXPECT_EQ(s.sessions[1].ratings[0].to, 1001);
  EXPECT_EQ(s.sessions[0].ratings[0].from, 1000);
  EXPECT_EQ(s.sessions[0].ratings[0].to, 1010);

  const Summary wide =
      summarize(logOf(row(11, "R", true, 1, "2024-03-01 19:00:00") +
                      row(11, "R", true, 2, "2024-03-01 20:59:59")),
                2 * 3600);
  EXPECT_EQ(wide.sessions.size(), 1u);
}

TEST(Sessions, RatingChangesFollowThePlaylistsToTheirSortedPlaces) {
  const Summary s =
      summarize(logOf(row(13, "S", true, 700, "2024-03-01 19:00:00") +
                      row(11, "D", true, 1000, "2024-03-01 19:10:00") +
                      row(11, "D", true, 1010, "2024-03-01 19:20:00")),
                3600);
  ASSERT_EQ(s.playlists[0].name, "D");
  ASSERT_EQ(s.sessions.size(), 1u);
  ASSERT_EQ(s.sessions[0].ratings.size(), 2u);
  EXPECT_EQ(s.playlists[s.sessions[0].ratings[0].playlist].name, "S");
  EXPECT_EQ(s.playlists[s.sessions[0].ratings[1].playlist].name, "D");
}

TEST(Filter, SinceAndPlaylistByIdOrTitleInAnyCase) {
  const std::string rows =
      row(11, "Ranked Doubles", true, 1, "2024-03-01 19:00:00") +
      row(13, "Ranked Standard", true, 2, "2024-03-02 19:00:00") +
      row(11, "Ranked Doubles", true, 3, "2024-03-03 19:00:00") +
      row(10, "Ranked Duel", true, 4, "2024-03-04 19:00:00");
  MatchLog log = logOf(rows);
  Filter byTitle;
  byTitle.playlists = {"ranked DOUBLES", "10", "Hoops"};
  EXPECT_EQ(applyFilter(log, byTitle), (std::vector<std::string>{"Hoops"}));
  std::vector<int> kept;
  for (const Match& m : log.matches) kept.push_back(m.rating);
  EXPECT_EQ(kept, (std::vector<int>{1, 3, 4}));

  MatchLog recent = logOf(rows);
  Filter since;
  since.since = parseSince("2024-03-02");
  EXPECT_TRUE(applyFilter(recent, since).empty());
  EXPECT_EQ(recent.matches.size(), 3u);
  EXPECT_EQ(recent.matches[0].rating, 2);
}

TEST(CivilTime, ParsesAndFormatsTimestamps) {
  const auto t = parseTimestamp("2024-02-29 23:59:59");
  ASSERT_TRUE(t);
  EXPECT_EQ(formatDateTime(*t), "2024-02-29 23:59:59");
  EXPECT_EQ(formatDateTime(*t + 1), "2024-03-01 00:00:00");
  EXPECT_FALSE(parseTimestamp("2023-02-29 12:00:00"));
  EXPECT_FALSE(parseTimestamp("2024-03-01 24:00:00"));
  EXPECT_FALSE(parseTimestamp("2024-03-01T12:00:00"));
  EXPECT_FALSE(parseTimestamp("2024-3-1 12:00:00"));
  EXPECT_EQ(formatDateTime(*parseSince("1969-12-31 23:59")),
            "1969-12-31 23:59:00");
  EXPECT_FALSE(parseSince("2024-03-01 7:00"));
  EXPECT_FALSE(parseSince("yesterday"));
}

}  // namespace
