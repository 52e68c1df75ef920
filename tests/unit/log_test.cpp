// The match log: its path, header and rows, field quoting, the rating text,
// and rows that wait in memory while the log cannot be appended to.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "evening.h"
#include "plugin_fixture.h"

namespace {

namespace fs = std::filesystem;

// The data rows of a log, without their line ends.
std::vector<std::string> rowsOf(const std::string& bytes) {
  // Splits at every CR LF without regard to quotes, so a quoted field holding one would be cut in
  // two. For "a\r\nb\r\n" the start moves from 0 to 3 to 6, the size, which is what the check
  // after the loop wants. Empty input gives no rows and passes.
  std::vector<std::string> rows;
  std::size_t start = 0;
  for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos;
       start = end + 2) {
    rows.push_back(bytes.substr(start, end - start));
  }
  EXPECT_EQ(start, bytes.size()) << "log does not end in CR LF";
  return rows;
}

// The fields of a row that holds no quoted field.
std::vector<std::string> fieldsOf(const std::string& row) {
  // Starting with one empty field keeps empty columns: "a,,b" gives three fields, and an empty row
  // gives one.
  std::vector<std::string> fields(1);
  for (const char c : row) {
    if (c == ',') {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

// Positions count from zero: in "0,0,2,1000,..." the goals are field 2 and the rating is field 3.
constexpr std::size_t kGoals = 2;
constexpr std::size_t kMmr = 3;

TEST_F(PluginTest, FirstMatchCreatesTheLogWithHeaderThenRow) {
  world.match.goals = 2;
  world.match.assists = 1;
  world.match.saves = 4;
  world.match.demolishes = 3;
  world.match.shots = 5;
  world.match.score = 567;
  world.match.mvp = 1;
  world.setRating(kSteamId, 11, 1234.9f);
  endMatch();
  // The completion is due six seconds after the match ends. Just before that, not even a log with
  // only its header may exist.
  world.advance(5.9);
  EXPECT_FALSE(fs::exists(logPath()));
  world.advance(0.1);
  EXPECT_EQ(logWithoutTimes(), std::string(kHeader) +
                                   "1,3,2,1234,1,Ranked Doubles,11,1,4,567,5,"
                                   "T,1\r\n");
  EXPECT_EQ(plugin->matchRecord["MMR"], "1234");
  // One entry for each of the 13 columns in the row above.
  EXPECT_EQ(plugin->matchRecord.size(), 13u);
  // Nothing but the log: no pending file when the log takes the row.
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator("bakkesmod/data")) {
    files.push_back(entry.path().filename());
  }
  EXPECT_EQ(files,
            std::vector<fs::path>{"Vantrelo-Matches-76561198000000000.csv"});
}

TEST_F(PluginTest, AnEveningOfMatchesAccumulatesInOneLog) {
  // play() advances 300 seconds after its last match too, so the fourth completion has run before
  // the log is compared.
  evening::play(world);
  EXPECT_EQ(logWithoutTimes(),
            testsupport::readFileBytes(fs::path(GOLDEN_DIR) / "evening.csv"));
}

// The flag tells a missing log from an empty one, since both cases have no bytes.
struct Existing {
  const char* name;
  bool present;
  std::string bytes;
  std::string expected;  // whole log after one more match
  friend void PrintTo(const Existing& c, std::ostream* os) { *os << c.name; }
};

class LogHeader : public PluginTest,
                  public ::testing::WithParamInterface<Existing> {};

TEST_P(LogHeader, GoesFirstOnlyWhenTheLogIsNewOrEmpty) {
  if (GetParam().present) {
    testsupport::writeFileBytes(logPath(), GetParam().bytes);
  }
  world.setRating(kSteamId, 11, 1000.0f);
  playMatch();
  EXPECT_EQ(logWithoutTimes(), GetParam().expected);
}

// The row a match leaves with the fixture's default values and a rating of 1000. The older row
// differs from it in nearly every column, so swapped or overwritten rows show up in the
// comparison.
const std::string kRow = "0,0,0,1000,0,Ranked Doubles,11,1,0,0,0,T,1\r\n";
const std::string kOlder = "1,1,1,990,1,Ranked Doubles,11,1,1,1,1,T,0\r\n";

INSTANTIATE_TEST_SUITE_P(
    Logs, LogHeader,
    ::testing::Values(
        Existing{"NoFile", false, "", PluginTest::kHeader + kRow},
        Existing{"EmptyFile", true, "", PluginTest::kHeader + kRow},
        Existing{"FileWithRows", true, PluginTest::kHeader + kOlder,
                 PluginTest::kHeader + kOlder + kRow},
        Existing{"FileWithoutHeaderKeepsItsRowsFirst", true, kOlder,
                 kOlder + kRow},
        // Edited by hand: the player's last line keeps every byte and gets
        // its line end before the new row.
        Existing{"FileWithoutLastLineEnd", true,
                 PluginTest::kHeader + kOlder.substr(0, kOlder.size() - 2),
                 PluginTest::kHeader + kOlder + kRow}),
    ByName());

struct RatingCase {
  const char* name;
  float rating;
  const char* text;
  friend void PrintTo(const RatingCase& c, std::ostream* os) { *os << c.name; }
};

class LogRating : public PluginTest,
                  public ::testing::WithParamInterface<RatingCase> {};

// Checks the text both in the plugin's record and in the file, so the two cannot drift apart.
TEST_P(LogRating, IsTruncatedTowardZeroOrTheLowestIntWhenItHasNoIntegerPart) {
  world.setRating(kSteamId, 11, GetParam().rating);
  playMatch();
  EXPECT_EQ(plugin->matchRecord["MMR"], GetParam().text);
  const auto rows = rowsOf(log());
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(fieldsOf(rows[1]).at(kMmr), GetParam().text);
}

constexpr float kInf = std::numeric_limits<float>::infinity();

// The lowest int is a valid rating and also the text for whatever does not fit, so a reader cannot
// tell these apart. 2147483647.5f is stored as 2147483648.0f, the nearest float, which is one
// above the highest int. -0.7f must give "0" and not "-0".
INSTANTIATE_TEST_SUITE_P(
    Ratings, LogRating,
    ::testing::Values(
        RatingCase{"Fraction", 1234.9f, "1234"},
        RatingCase{"SmallNegative", -0.7f, "0"},
        RatingCase{"NegativeZero", -0.0f, "0"},
        RatingCase{"Negative", -12.5f, "-12"},
        RatingCase{"LowestInt", -2147483648.0f, "-2147483648"},
        RatingCase{"JustAboveHighestInt", 2147483647.5f, "-2147483648"},
        RatingCase{"AboveRange", 3e9f, "-2147483648"},
        RatingCase{"BelowRange", -3e9f, "-2147483648"},
        RatingCase{"NotANumber", std::numeric_limits<float>::quiet_NaN(),
                   "-2147483648"},
        RatingCase{"PlusInfinity", kInf, "-2147483648"},
        RatingCase{"MinusInfinity", -kInf, "-2147483648"}),
    ByName());

TEST_F(PluginTest, RatingIsAskedForTheCarriedSteamIdAndPlaylistOnTheTimer) {
  world.match.steamId = 42;
  world.match.playlistId = 27;
  world.setRating(42, 27, 900.0f);
  endMatch();
  // The game moves on before the timer fires; the completion still asks
  // about the match it was scheduled for.
  world.match.steamId = 43;
  world.match.playlistId = 28;
  // Changing the rating after the match has ended tells when it is read: 900 would mean at the end
  // of the match, 905 means on the timer.
  world.setRating(42, 27, 905.0f);
  // Switched on only now, so the trace holds just the timer's calls: one wrapper fetched, asked
  // once and released.
  world.tracing = true;
  world.advance(6.0);
  EXPECT_EQ(world.trace, (std::vector<std::string>{"GameWrapper::GetMMRWrapper",
                                                   "MMRWrapper::GetPlayerMMR",
                                                   "~MMRWrapper"}));
  EXPECT_EQ(fieldsOf(rowsOf(log(42)).at(1)).at(kMmr), "905");
}

TEST_F(PluginTest, EachSteamIdHasItsOwnLogNamedByItsDecimalId) {
  // The largest id fills all 64 bits; printed through a signed type it would come out as -1 and
  // name another file.
  for (const std::uint64_t id : {std::uint64_t{0}, std::uint64_t{7},
                                 std::numeric_limits<std::uint64_t>::max()}) {
    world.match.steamId = id;
    playMatch();
  }
  EXPECT_EQ(rowsOf(log(0)).size(), 2u);
  EXPECT_EQ(rowsOf(log(7)).size(), 2u);
  // Spelled out in full, so the file name is checked against a literal and not only through the
  // fixture's helpers.
  EXPECT_TRUE(fs::exists("bakkesmod/data/Vantrelo-Matches-0.csv"));
  EXPECT_EQ(rowsOf(testsupport::readFileBytes(
                       "bakkesmod/data/"
                       "Vantrelo-Matches-18446744073709551615.csv"))
                .size(),
            2u);
}

struct TitleCase {
  const char* name;
  std::string title;
  std::string field;
  friend void PrintTo(const TitleCase& c, std::ostream* os) { *os << c.name; }
};

class LogField : public PluginTest,
                 public ::testing::WithParamInterface<TitleCase> {};

TEST_P(LogField, IsQuotedOnlyWhenItHoldsASeparatorQuoteOrLineBreak) {
  world.match.playlistTitle = GetParam().title;
  world.setRating(kSteamId, 11, 1000.0f);
  playMatch();
  EXPECT_EQ(logWithoutTimes(), std::string(kHeader) + "0,0,0,1000,0," +
                                   GetParam().field + ",11,1,0,0,0,T,1\r\n");
}

// Inside a quoted field each quote is doubled, so The "Big" One gains two quotes inside and two
// around it. A semicolon or a non-ASCII letter is no reason to quote.
INSTANTIATE_TEST_SUITE_P(
    Titles, LogField,
    ::testing::Values(
        TitleCase{"Plain", "Ranked Doubles", "Ranked Doubles"},
        TitleCase{"Empty", "", ""},
        TitleCase{"Comma", "Snow Day, Ranked", "\"Snow Day, Ranked\""},
        TitleCase{"Quote", "The \"Big\" One", "\"The \"\"Big\"\" One\""},
        TitleCase{"LineFeed", "Two\nLines", "\"Two\nLines\""},
        TitleCase{"CarriageReturn", "Two\rLines", "\"Two\rLines\""},
        TitleCase{"Utf8AndSemicolon", "Fútbol; 2v2 ⚽", "Fútbol; 2v2 ⚽"}),
    ByName());

class LogUnavailable : public PluginTest {
 protected:
  // Plays matches with goals first..last.
  void playGoals(int first, int last) {
    // Each match gets its own goal count, which then serves as the row's identity: a lost, doubled
    // or misplaced row shows in the list of goals.
    for (int goals = first; goals <= last; ++goals) {
      world.match.goals = goals;
      playMatch();
    }
  }
  std::vector<std::string> loggedGoals() { return goalsIn(log()); }
  std::vector<std::string> pendingGoals() {
    return goalsIn(testsupport::readFileBytes(pendingPath()));
  }
  // The goals in every pending file of the log, a merge's included, sorted.
  std::vector<std::string> pendingFileGoals() {
    std::vector<std::string> goals;
    for (const auto& entry : fs::directory_iterator("bakkesmod/data")) {
      const std::string name = entry.path().filename().string();
      // rfind with position 0 tests for a prefix. It lets through both ".csv.pending" and
      // ".csv.pending-" with an offset, but not the log itself, whose name is shorter.
      if (name.rfind(fs::path(pendingPath()).filename().string(), 0) != 0 ||
          !entry.is_regular_file()) {
        continue;
      }
      for (std::string& g : goalsIn(testsupport::readFileBytes(entry.path()))) {
        goals.push_back(std::move(g));
      }
    }
    // Directory order is unspecified. The sort compares text, so "10" would come before "2";
    // expected lists have to be written in that order.
    std::sort(goals.begin(), goals.end());
    return goals;
  }
  static std::string pendingPath(std::uint64_t steamId = kSteamId) {
    return logPath(steamId) + ".pending";
  }
  // The goals of each data row, after checking the header.
  static std::vector<std::string> goalsIn(const std::string& bytes) {
    std::vector<std::string> goals;
    const auto rows = rowsOf(bytes);
    for (std::size_t i = 1; i < rows.size(); ++i) {
      goals.push_back(fieldsOf(rows[i]).at(kGoals));
    }
    // A file with no rows at all fails here, because a log or pending file that exists must at
    // least hold the header.
    EXPECT_EQ(rows.empty() ? "" : rows[0] + "\r\n", kHeader);
    return goals;
  }
};

TEST_F(LogUnavailable, RowsWaitWhileTheDataDirectoryIsMissing) {
  fs::rename("bakkesmod/data", "bakkesmod/data.hidden");
  playGoals(1, 2);
  // The plugin must not create the missing folder itself; otherwise the rename back below would
  // also meet a folder in its place.
  EXPECT_FALSE(fs::exists("bakkesmod/data"));
  EXPECT_EQ(plugin->waitingRows(), 2u);
  fs::rename("bakkesmod/data.hidden", "bakkesmod/data");
  // Nothing retries between matches here: it is this completion that writes the two waiting rows,
  // and they go in ahead of its own.
  playGoals(3, 3);
  EXPECT_EQ(loggedGoals(), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(plugin->waitingRows(), 0u);
}

TEST_F(LogUnavailable, ADirectoryInTheLogsPlaceSendsRowsToThePendingFile) {
  playGoals(1, 1);
  fs::rename(logPath(), "kept.csv");
  // A directory under the log's name makes opening it fail while the folder stays writable. The
  // rows therefore reach the disk in the pending file, and none are left in memory.
  fs::create_directory(logPath());
  playGoals(2, 3);
  EXPECT_EQ(plugin->waitingRows(), 0u);
  EXPECT_EQ(pendingGoals(), (std::vector<std::string>{"2", "3"}));
  fs::remove(logPath());
  fs::rename("kept.csv", logPath());
  // The next completion finds the real log back in place, merges rows 2 and 3 before adding row 4,
  // and removes the pending file.
  playGoals(4, 4);
  EXPECT_EQ(loggedGoals(), (std::vector<std::string>{"1", "2", "3", "4"}));
  EXPECT_FALSE(fs::exists(pendingPath()));
}

#if !defined(_WIN32)
// The log opens but takes no byte: the rows go to the pending file whole,
// and into the log once it takes them again.
TEST_F(LogUnavailable, AFullDiskUnderTheLogLeavesNoPartOfARowInIt) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  // The device accepts being opened but fails writes as a full disk does. Removing the log's path
  // later removes only this link.
  fs::create_symlink("/dev/full", logPath());
  playGoals(1, 2);
  EXPECT_EQ(plugin->waitingRows(), 0u);
  // Each completion tries to merge first, so the rows may sit in a pending
  // file caught in a merge as well as in the pending file.
  EXPECT_EQ(pendingFileGoals(), (std::vector<std::string>{"1", "2"}));
  fs::remove(logPath());
  playGoals(3, 3);
  EXPECT_EQ(loggedGoals(), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_TRUE(pendingFileGoals().empty());
}
#endif

TEST_F(LogUnavailable, AtMostAThousandRowsWaitAndTheOldestGoFirst) {
  fs::rename("bakkesmod/data", "bakkesmod/data.hidden");
  // Goals 0 to 1004 make 1005 rows; with 1000 kept, 0 to 4 are dropped and 5 is the oldest left.
  playGoals(0, 1004);
  EXPECT_EQ(plugin->waitingRows(), Vantrelo::kMaxWaitingRows);
  fs::rename("bakkesmod/data.hidden", "bakkesmod/data");
  playGoals(9999, 9999);
  const auto goals = loggedGoals();
  // The 1000 waiting rows and the new one all arrive, so the limit must not be applied before the
  // write is tried; otherwise row 5 would be lost although the log is back.
  ASSERT_EQ(goals.size(), 1001u);
  EXPECT_EQ(goals.front(), "5");
  EXPECT_EQ(goals[999], "1004");
  EXPECT_EQ(goals.back(), "9999");
}

TEST_F(LogUnavailable, WaitingRowsAreWrittenWhenThePluginIsReleased) {
  fs::rename("bakkesmod/data", "bakkesmod/data.hidden");
  playGoals(1, 2);
  fs::rename("bakkesmod/data.hidden", "bakkesmod/data");
  // The folder is back but no further match ends, so the release itself has to write the rows.
  stop();
  EXPECT_EQ(loggedGoals(), (std::vector<std::string>{"1", "2"}));
}

TEST_F(LogUnavailable, ABrokenLogDoesNotHoldBackAnotherPlayersLog) {
  world.match.steamId = 5;
  playGoals(1, 1);
  fs::rename(logPath(5), "kept.csv");
  fs::create_directory(logPath(5));
  // With directories in place of both the log and the pending file, row 2 can only stay in memory.
  // It is the one row still waiting at the end, while the other player's later row is written past
  // it.
  fs::create_directory(pendingPath(5));
  playGoals(2, 2);
  world.match.steamId = kSteamId;
  playGoals(3, 3);
  EXPECT_EQ(loggedGoals(), (std::vector<std::string>{"3"}));
  EXPECT_EQ(plugin->waitingRows(), 1u);
}

TEST_F(PluginTest, MatchesEndingCloseTogetherEachLogTheirOwnColumns) {
  world.match.goals = 1;
  world.setRating(kSteamId, 11, 1000.0f);
  endMatch();
  world.advance(0.5);
  world.match.goals = 2;
  world.match.playlistId = 13;
  world.match.playlistTitle = "Ranked Standard";
  world.setRating(kSteamId, 13, 1500.0f);
  endMatch();

  // The matches end at 0 and 0.5, so their completions are due at 6.0 and 6.5, and the clock now
  // stands at 6.0. The record already belongs to the second match, so the first row has to come
  // from columns kept with its own completion.
  world.advance(5.5);  // the first completion has run, the second not yet
  EXPECT_EQ(plugin->matchRecord["Goals"], "2");
  // Uses count because operator[] would insert an empty MMR entry and so change the record under
  // test.
  EXPECT_EQ(plugin->matchRecord.count("MMR"), 0u);
  world.advance(0.5);
  EXPECT_EQ(plugin->matchRecord["MMR"], "1500");
  EXPECT_EQ(logWithoutTimes(),
            std::string(kHeader) +
                "0,0,1,1000,0,Ranked Doubles,11,1,0,0,0,T,1\r\n"
                "0,0,2,1500,0,Ranked Standard,13,1,0,0,0,T,1\r\n");
}

}  // namespace
