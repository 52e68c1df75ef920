// Reading a log into matches: its header, its rows, the values each column
// may hold, and the problems it reports.
#include "read/read_log.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "figures/collect.h"
#include "read/log_time.h"
#include "read_test_util.h"
#include "support.h"

namespace {

using namespace vantrelo::report;
using reporttest::minutes;
using reporttest::playlist;
using reporttest::ratings;
using reporttest::readText;
using reporttest::row;
using reporttest::summaryOf;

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
    EXPECT_THROW(collect(player, {}, nullptr), LogError) << name;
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
  EXPECT_EQ(f.stats.assists, -3);
  EXPECT_EQ(f.stats.demos, 12345);
  EXPECT_EQ(f.stats.goals, -1);
  EXPECT_EQ(f.stats.saves, 250);
  EXPECT_EQ(f.stats.shots, 1000000);
  EXPECT_EQ(f.rating->first, -120);
  EXPECT_EQ(playlist(s, 2147483647).figures.rating->first, -2147483647);
  EXPECT_EQ(s.skippedRows, 3u);  // MVP -1, MMR too big, id "1a"
}

// The score is a per-match stat like the others: summed, and a row whose
// Score is not a whole number is skipped and said.
TEST(ReadLog, ScoreIsReadAndARowWithoutANumberForItIsSkipped) {
  const reporttest::Read read =
      readText({std::string(reporttest::kHeader) +
                "0,0,1,1000,0,R,11,1,0,-40,1,,1\r\n"
                "0,0,1,1000,0,R,11,1,0,512,1,,1\r\n"
                "0,0,1,1000,0,R,11,1,0,1.5,1,,1\r\n"});
  const Summary& s = read.report.summary;
  EXPECT_EQ(s.overall.matches, 2u);
  EXPECT_EQ(s.overall.stats.score, 472);
  EXPECT_EQ(s.skippedRows, 1u);
  ASSERT_EQ(read.problems.size(), 1u);
  EXPECT_EQ(read.problems[0].message, "Score is '1.5', not a number");
}

TEST(ReadLog, FlagsMayBeAnyUnsignedValue) {
  const Summary s = summaryOf("0,0,1,900,7,R,11,2,0,100,1,,1\r\n");
  EXPECT_EQ(playlist(s, 11).figures.mvps, 1u);
  EXPECT_TRUE(playlist(s, 11).ranked);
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
  EXPECT_EQ(s.overall.stats.goals, 5);
  EXPECT_EQ(s.overall.wins, 1u);
}

// The reader names what it does with every column the plugin writes, each
// once; the check that says so runs at compile time, and fails for lists
// that forget one or name one twice.
TEST(ReadLog, EveryColumnOfTheLogIsReadOrIgnoredOnPurposeOnce) {
  static_assert(handlesEveryColumn(kColumnUses));
  constexpr ColumnUse kWithoutWin[] = {
      {"MMR", Field::kMmr},           {"MVP", Field::kMvp},
      {"Playlist", Field::kPlaylist}, {"Playlist ID", Field::kPlaylistId},
      {"Ranked", Field::kRanked},     {"Timestamp", Field::kTimestamp}};
  static_assert(!handlesEveryColumn(kWithoutWin));
  // A statistic's column also ignored.
  constexpr ColumnUse kScoreIgnoredToo[] = {{"MMR", Field::kMmr},
                                            {"MVP", Field::kMvp},
                                            {"Playlist", Field::kPlaylist},
                                            {"Playlist ID", Field::kPlaylistId},
                                            {"Ranked", Field::kRanked},
                                            {"Score", Field::kIgnored},
                                            {"Timestamp", Field::kTimestamp},
                                            {"Win", Field::kWin}};
  static_assert(!handlesEveryColumn(kScoreIgnoredToo));
  // Without the statistics, their columns are unaccounted for.
  static_assert(!handlesEveryColumn(kColumnUses, {}));
  EXPECT_EQ(std::size(kColumnUses) + std::size(kStats), kLogColumns.size());
}

}  // namespace
