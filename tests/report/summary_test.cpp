// Reading logs into matches, and the figures, streaks, sessions and filters
// computed from them.
#include "figures/summary.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "figures/collect.h"
#include "read/filter.h"
#include "read/log_time.h"
#include "read/read_log.h"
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

// Reads the logs, as files in a folder of their own, as one player's.
using std::chrono::minutes;

reporttest::Read readText(const std::vector<std::string>& files,
                          const Filter& filter = {},
                          minutes gap = minutes{60}) {
  testsupport::TempWorkdir dir;
  return reporttest::readLogs(files, filter, gap);
}

Summary summaryOf(const std::string& rows, minutes gap = minutes{60}) {
  return readText({reporttest::kHeader + rows}, {}, gap).report.summary;
}

// The ratings read, in the order they were counted.
std::vector<int> ratings(const reporttest::Read& read) {
  std::vector<int> out;
  for (const RatingPoint& point : read.report.summary.ratings) {
    out.push_back(point.rating);
  }
  return out;
}

const PlaylistSummary& playlist(const Summary& s, std::int32_t id) {
  for (const PlaylistSummary& p : s.playlists) {
    if (p.id == id) return p;
  }
  throw std::runtime_error("no playlist " + std::to_string(id));
}

// Only a row of the plugin's own, all thirteen fields, stands in for a
// lost header; this one lacks its Win.
TEST(ReadLog, NoHeaderIsAnError) {
  try {
    readText(
        {"0,0,1,1000,0,Ranked Doubles,11,1,0,100,1,2024-03-01 19:00:00"
         "\r\n"});
    FAIL() << "no error";
  } catch (const LogError& e) {
    EXPECT_NE(std::string(e.what()).find("log0.csv: no header row: line 1"),
              std::string::npos)
        << e.what();
  }
}

TEST(ReadLog, BlankLinesAloneAreAnEmptyLog) {
  const reporttest::Read read = readText({"\r\n\r\n"});
  EXPECT_EQ(read.report.summary.overall.matches, 0u);
  EXPECT_TRUE(read.problems.empty());
}

TEST(ReadLog, MissingFileAndDirectoryAreErrors) {
  testsupport::TempWorkdir dir;
  for (const char* name : {"absent.csv", "."}) {
    Player player;
    player.sources.push_back({name, name, std::nullopt, {}, name});
    EXPECT_THROW(collect(player, {}, minutes{60}, false, nullptr), LogError)
        << name;
  }
}

TEST(ReadLog, StrayQuoteDoesNotSwallowTheRowsAfterIt) {
  // The quote opened on line 2 closes at the first quote of line 4, which
  // is followed by a comma: a well-formed field running over three lines,
  // in a record that then makes no sense. Lines 3 and 4 are read again.
  const reporttest::Read read = readText(
      {std::string(reporttest::kHeader) +
       "0,0,\"1,1000,0,Ranked Doubles,11,1,0,100,1,2024-03-01 19:00:00,1\r\n" +
       row(11, "Ranked Doubles", true, 1010, "2024-03-01 19:10:00") +
       row(30, "\",Odd\"", false, 1200, "2024-03-01 19:20:00")});
  ASSERT_EQ(read.problems.size(), 1u);
  EXPECT_EQ(read.problems[0].line, 2u);
  EXPECT_EQ(ratings(read), (std::vector<int>{1010, 1200}));
  EXPECT_EQ(playlist(read.report.summary, 30).name, ",Odd");
}

TEST(ReadLog, RowsWithoutATimeKeepThePlaceOfTheRowBefore) {
  // The third row takes the second's time, so it joins its session; the
  // first has no time before it and is a session of its own.
  const Summary s = summaryOf(
      row(11, "R", true, 1, "") + row(11, "R", true, 2, "2024-03-01 19:00:00") +
      row(11, "R", true, 3, "") + row(11, "R", true, 4, "2024-03-01 19:30:00"));
  ASSERT_EQ(s.sessions.size(), 2u);
  EXPECT_FALSE(s.sessions[0].start);
  EXPECT_EQ(s.sessions[1].matches, 3u);
  ASSERT_TRUE(s.sessions[1].start);
  EXPECT_EQ(formatDateTime(*s.sessions[1].start), "2024-03-01 19:00:00");
  ASSERT_TRUE(s.firstTime);
  EXPECT_EQ(formatDateTime(*s.firstTime), "2024-03-01 19:00:00");
}

TEST(ReadLog, MissingRatingIsNoRating) {
  const Summary s = summaryOf(row(11, "R", true, kNoRating, "") +
                              "0,0,1,,0,R,11,1,0,100,1,,1\r\n");
  EXPECT_EQ(s.overall.matches, 2u);
  EXPECT_FALSE(playlist(s, 11).figures.rating);
}

TEST(ReadLog, NumbersOfAnyLengthAndSign) {
  const Summary s = summaryOf(
      "-3,12345,-1,-120,0,R,-7,1,250,100,1000000,,1\r\n"
      "0,0,1,-2147483647,0,R,2147483647,1,0,100,1,,1\r\n"
      "0,0,1,900,-1,R,11,1,0,100,1,,1\r\n"
      "0,0,1,2147483648,0,R,11,1,0,100,1,,1\r\n"
      "0,0,1,9,0,R,1a,1,0,100,1,,1\r\n");
  EXPECT_EQ(s.overall.matches, 2u);
  const Figures& f = playlist(s, -7).figures;
  EXPECT_EQ(f.assists, -3);
  EXPECT_EQ(f.demos, 12345);
  EXPECT_EQ(f.goals, -1);
  EXPECT_EQ(f.saves, 250);
  EXPECT_EQ(f.shots, 1000000);
  EXPECT_EQ(f.rating->first, -120);
  EXPECT_EQ(playlist(s, 2147483647).figures.rating->first, -2147483647);
  EXPECT_EQ(s.skippedRows, 3u);  // MVP -1, MMR too big, id "1a"
}

TEST(ReadLog, FlagsMayBeAnyUnsignedValue) {
  const Summary s = summaryOf("0,0,1,900,7,R,11,2,0,100,1,,1\r\n");
  EXPECT_EQ(playlist(s, 11).figures.mvps, 1u);
  EXPECT_TRUE(playlist(s, 11).ranked);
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
  EXPECT_EQ(ratings(readText({a, b, c})), (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST(Summarize, CountsPerPlaylistAndOverall) {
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
  Summary s = summaryOf(rows);
  EXPECT_EQ(s.overall.streak.length, 3u);
  EXPECT_FALSE(s.overall.streak.win);
  s = summaryOf(rows + row(11, "R", true, 1000, ""));
  EXPECT_EQ(s.overall.streak.length, 1u);
  EXPECT_TRUE(s.overall.streak.win);
  EXPECT_EQ(s.overall.streak.longestWins, 2u);
  EXPECT_EQ(s.overall.streak.longestLosses, 3u);
  EXPECT_EQ(summaryOf("").overall.streak.length, 0u);
}

TEST(Summarize, PlaylistsAreGroupedByIdAndNamedByTheirLatestTitle) {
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
  EXPECT_EQ(s.sessions[0].ratings[0].from, 1000);
  EXPECT_EQ(s.sessions[0].ratings[0].to, 1010);

  const Summary wide = summaryOf((row(11, "R", true, 1, "2024-03-01 19:00:00") +
                                  row(11, "R", true, 2, "2024-03-01 20:59:59")),
                                 minutes{120});
  EXPECT_EQ(wide.sessions.size(), 1u);
}

TEST(Filter, SinceAndPlaylistByIdOrTitleInAnyCase) {
  const std::string log =
      std::string(reporttest::kHeader) +
      row(11, "Ranked Doubles", true, 1, "2024-03-01 19:00:00") +
      row(13, "Ranked Standard", true, 2, "2024-03-02 19:00:00") +
      row(11, "Ranked Doubles", true, 3, "2024-03-03 19:00:00") +
      row(10, "Ranked Duel", true, 4, "2024-03-04 19:00:00");
  Filter byTitle;
  byTitle.playlists = {"ranked DOUBLES", "10", "Hoops"};
  const reporttest::Read some = readText({log}, byTitle);
  EXPECT_EQ(some.report.unmatched, (std::vector<std::string>{"Hoops"}));
  EXPECT_EQ(ratings(some), (std::vector<int>{1, 3, 4}));

  Filter since;
  since.since = parseSince("2024-03-02");
  const reporttest::Read recent = readText({log}, since);
  EXPECT_TRUE(recent.report.unmatched.empty());
  EXPECT_EQ(ratings(recent), (std::vector<int>{2, 3, 4}));
}

TEST(Filter, SinceKeepsAMatchAtExactlyThatTime) {
  const std::string log = std::string(reporttest::kHeader) +
                          row(11, "R", true, 1, "2024-03-02 18:59:59") +
                          row(11, "R", true, 2, "2024-03-02 19:00:00") +
                          row(11, "R", true, 3, "2024-03-02 19:00:01");
  Filter since;
  since.since = parseSince("2024-03-02 19:00");
  const reporttest::Read read = readText({log}, since);
  EXPECT_EQ(ratings(read), (std::vector<int>{2, 3}));
  // The match just before is no part of the figures, but the first
  // session's change starts from its rating.
  ASSERT_EQ(read.report.summary.sessions.size(), 1u);
  EXPECT_EQ(read.report.summary.sessions[0].ratings.at(0).from, 1);
}

TEST(ReadLog, AColumnNamedTwiceIsReadFromItsFirstPlace) {
  // "Goals" and "Win" twice: the first of each counts, the later ones are
  // extra columns nobody reads.
  const Summary s = readText({"Assists,Demos,Goals,MMR,MVP,Playlist,"
                              "Playlist ID,Ranked,Saves,Score,Shots,Timestamp,"
                              "Win,Goals,Win\r\n"
                              "0,0,5,1000,0,R,11,1,0,100,1,,1,9,0\r\n"})
                        .report.summary;
  ASSERT_EQ(s.overall.matches, 1u);
  EXPECT_EQ(s.overall.goals, 5);
  EXPECT_EQ(s.overall.wins, 1u);
}

// The reader names what it does with every column the plugin writes; the
// check that says so runs at compile time, and fails for a table that
// forgets one.
TEST(ReadLog, EveryColumnOfTheLogIsReadOrIgnoredOnPurpose) {
  static_assert(handlesEveryColumn(kColumnUses));
  constexpr ColumnUse kWithoutScore[] = {{"Assists", Field::kAssists},
                                         {"Demos", Field::kDemos},
                                         {"Goals", Field::kGoals},
                                         {"MMR", Field::kMmr},
                                         {"MVP", Field::kMvp},
                                         {"Playlist", Field::kPlaylist},
                                         {"Playlist ID", Field::kPlaylistId},
                                         {"Ranked", Field::kRanked},
                                         {"Saves", Field::kSaves},
                                         {"Shots", Field::kShots},
                                         {"Timestamp", Field::kTimestamp},
                                         {"Win", Field::kWin}};
  static_assert(!handlesEveryColumn(kWithoutScore));
  EXPECT_EQ(std::size(kColumnUses), kLogColumns.size());
}

// Each form a log's Timestamp may take, and the time it gives.
TEST(LogTime, ReadsTheFormsLogsHold) {
  struct Case {
    const char* text;
    const char* time;  // nullptr: not a time
  };
  const Case cases[] = {
      {"2024-02-29 23:59:59", "2024-02-29 23:59:59"},
      {"2024-02-29 23:59", "2024-02-29 23:59:00"},
      {"29.2.2024 8:05", "2024-02-29 08:05:00"},
      {"01.03.2024 18:08:09", "2024-03-01 18:08:09"},
      {"2023-02-29 12:00:00", nullptr},
      {"2024-03-01 24:00:00", nullptr},
      {"2024-03-01T12:00:00", nullptr},
      {"2024-3-1 12:00:00", nullptr},
      {"2024-03-01 8:00", nullptr},
      {"30.2.2024 8:05", nullptr},
      {"yesterday", nullptr},
  };
  for (const Case& c : cases) {
    const Timestamp stamp = readTimestamp(c.text);
    if (c.time == nullptr) {
      EXPECT_EQ(stamp.kind, Timestamp::Kind::kInvalid) << c.text;
    } else {
      ASSERT_EQ(stamp.kind, Timestamp::Kind::kTime) << c.text;
      EXPECT_EQ(formatDateTime(stamp.time), c.time) << c.text;
    }
  }
  const Timestamp slashed = readTimestamp("2/29/2024 7:45");
  ASSERT_EQ(slashed.kind, Timestamp::Kind::kSlashed);
  EXPECT_EQ(formatDateTime(*slashedTime(slashed, true)), "2024-02-29 07:45:00");
  EXPECT_FALSE(slashedTime(slashed, false));  // the 2nd of month 29
  EXPECT_EQ(formatDateTime(*parseSince("1969-12-31 23:59")),
            "1969-12-31 23:59:00");
  using namespace std::chrono;
  const LocalTime leapDay{local_days{2024y / February / 29}};
  EXPECT_EQ(formatDateTime(leapDay + hours{23} + minutes{59} + seconds{60}),
            "2024-03-01 00:00:00");
  EXPECT_FALSE(parseSince("2024-03-01 7:00"));
}

}  // namespace
