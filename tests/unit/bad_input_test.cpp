// Bad input from the game: titles of any size and any bytes, extreme
// statistics, flags and Steam IDs. Each log is read back with the strict RFC
// 4180 reader of the test support library, never with the plugin's encoder,
// and must give exactly the 13 fields the match had.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <regex>
#include <string>
#include <vector>

#include "plugin_fixture.h"
#include "strict_csv.h"

namespace {

using Fields = std::vector<std::string>;

const Fields kColumns = {"Assists",  "Demos",       "Goals",  "MMR",   "MVP",
                         "Playlist", "Playlist ID", "Ranked", "Saves", "Score",
                         "Shots",    "Timestamp",   "Win"};
constexpr std::size_t kTimestamp = 11;

// The 13 fields a log row must hold for `m`, in column order, worked out
// from the game's state alone; the timestamp is checked for its form.
Fields expectedFields(const sim::MatchState& m, const std::string& mmr) {
  return {std::to_string(m.assists),
          std::to_string(m.demolishes),
          std::to_string(m.goals),
          mmr,
          std::to_string(m.mvp),
          m.playlistTitle,
          std::to_string(m.playlistId),
          std::to_string(m.ranked),
          std::to_string(m.saves),
          std::to_string(m.score),
          std::to_string(m.shots),
          "",
          m.winnerTeam == m.playerTeam ? "1" : "0"};
}

// Checks the log read back: the header, then one row per expected row, each
// with exactly its fields. Compares large fields by size and first
// difference, so a failure does not print a mebibyte.
void expectLog(const std::string& bytes, const std::vector<Fields>& rows) {
  std::vector<Fields> records;
  try {
    records = testsupport::readCsv(bytes);
  } catch (const testsupport::CsvError& error) {
    FAIL() << "log is not RFC 4180: " << error.what();
  }
  ASSERT_EQ(records.size(), rows.size() + 1);
  EXPECT_EQ(records[0], kColumns);
  static const std::regex timestamp(testsupport::kTimestampPattern);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    Fields got = records[r + 1];
    ASSERT_EQ(got.size(), kColumns.size()) << "row " << r;
    EXPECT_TRUE(std::regex_match(got[kTimestamp], timestamp))
        << "row " << r << ": " << got[kTimestamp];
    got[kTimestamp].clear();
    for (std::size_t f = 0; f < kColumns.size(); ++f) {
      const std::string& want = rows[r][f];
      if (got[f] == want) continue;
      const auto diverge =
          std::mismatch(got[f].begin(), got[f].end(), want.begin(), want.end());
      ADD_FAILURE() << "row " << r << ", " << kColumns[f] << ": "
                    << got[f].size() << " bytes, want " << want.size()
                    << "; first difference at byte "
                    << (diverge.first - got[f].begin());
    }
  }
}

std::string everyByteButNul() {
  std::string bytes;
  for (int b = 0x01; b <= 0xFF; ++b) bytes += static_cast<char>(b);
  return bytes;
}

std::string reversed(const std::string& bytes) {
  return std::string(bytes.rbegin(), bytes.rend());
}

// 1 MiB of `unit` repeated.
std::string mebibyteOf(const std::string& unit) {
  std::string bytes;
  bytes.reserve(1 << 20);
  while (bytes.size() + unit.size() <= (1u << 20)) bytes += unit;
  bytes.append((1u << 20) - bytes.size(), 'x');
  return bytes;
}

struct TitleCase {
  const char* name;
  std::string title;
  friend void PrintTo(const TitleCase& c, std::ostream* os) { *os << c.name; }
};

const TitleCase kTitles[] = {
    {"MebibytePlain", mebibyteOf("Ranked Doubles ")},
    // Every byte doubled or quoted: the longest a field can grow.
    {"MebibyteOfQuotes", mebibyteOf("\"")},
    {"MebibyteMixed", mebibyteOf("a,\"b\"\r\nc\rd\n\xe2\x9a\xbd")},
    {"EveryByteValue", everyByteButNul()},
    {"EveryByteValueBackwards", reversed(everyByteButNul())},
    {"OnlyAQuote", "\""},
    {"TwoQuotes", "\"\""},
    {"QuotedComma", "\",\""},
    {"OnlyAComma", ","},
    {"OnlyCrLf", "\r\n"},
    {"LfCr", "\n\r"},
    {"TrailingCr", "Doubles\r"},
    {"LeadingLf", "\nDoubles"},
    {"LooksLikeTwoRows", "a,b\r\n1,2,3\r\n"},
    {"LooksLikeTheHeader",
     "Assists,Demos,Goals,MMR,MVP,Playlist,Playlist ID,Ranked,Saves,Score,"
     "Shots,Timestamp,Win"},
    {"QuoteAtBothEnds", "\"Ranked\""},
    {"SpacesAround", "  Ranked  "},
    {"Utf8AllLengths", "A\xc3\xa9\xe2\x9a\xbd\xf0\x9f\x8f\x86"},
    {"Utf8ByteOrderMark", "\xef\xbb\xbfRanked"},
    {"Utf8WithSeparators", "F\xc3\xbatbol, \"2v2\"\r\n\xe2\x9a\xbd"},
    {"InvalidUtf8", "\xc3\x28\xff\xfe\x80"},
    {"Tab", "Ranked\tDoubles"},
};

class BadTitle : public PluginTest,
                 public ::testing::WithParamInterface<TitleCase> {};

TEST_P(BadTitle, ComesBackExactlyAndAloneInItsField) {
  world.match.playlistTitle = GetParam().title;
  world.match.goals = 3;
  world.setRating(kSteamId, 11, 1000.0f);
  playMatch();
  expectLog(log(), {expectedFields(world.match, "1000")});
}

INSTANTIATE_TEST_SUITE_P(Titles, BadTitle, ::testing::ValuesIn(kTitles),
                         ByName());

TEST_F(PluginTest, BadTitlesInARowLeaveEveryRowIntact) {
  // Each row must end where it should, so no title swallows or splits the
  // next row: the rows are read back in order with their own goals.
  std::vector<Fields> rows;
  int goals = 0;
  world.setRating(kSteamId, 11, 900.0f);
  for (const TitleCase& c : kTitles) {
    world.match.playlistTitle = c.title;
    world.match.goals = ++goals;
    playMatch();
    rows.push_back(expectedFields(world.match, "900"));
  }
  expectLog(log(), rows);
}

struct StatsCase {
  const char* name;
  sim::MatchState match;
  float rating;
  const char* mmr;
  friend void PrintTo(const StatsCase& c, std::ostream* os) { *os << c.name; }
};

constexpr int kIntMin = std::numeric_limits<int>::min();
constexpr int kIntMax = std::numeric_limits<int>::max();
constexpr std::uint32_t kFlagMax = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint64_t kIdMax = std::numeric_limits<std::uint64_t>::max();

sim::MatchState with(void (*change)(sim::MatchState&)) {
  sim::MatchState m;
  change(m);
  return m;
}

const StatsCase kStats[] = {
    {"AllLowest", with([](sim::MatchState& m) {
       m.goals = m.assists = m.saves = m.demolishes = m.shots = m.score =
           kIntMin;
       m.playlistId = kIntMin;
       m.ranked = m.mvp = 0;
       m.playerTeam = 0;
       m.winnerTeam = 255;
       m.steamId = 0;
     }),
     -2147483648.0f, "-2147483648"},
    {"AllHighest", with([](sim::MatchState& m) {
       m.goals = m.assists = m.saves = m.demolishes = m.shots = m.score =
           kIntMax;
       m.playlistId = kIntMax;
       m.ranked = m.mvp = kFlagMax;
       m.playerTeam = m.winnerTeam = 255;
       m.steamId = kIdMax;
     }),
     2147483520.0f, "2147483520"},
    {"MixedSignsAndFlags", with([](sim::MatchState& m) {
       m.goals = -1;
       m.assists = kIntMax;
       m.saves = kIntMin;
       m.demolishes = -7;
       m.shots = 0;
       m.score = -999999;
       m.playlistId = -1;
       m.ranked = 2;
       m.mvp = 0x80000000u;
       m.playerTeam = 254;
       m.winnerTeam = 255;
       m.steamId = 1;
     }),
     -1.5f, "-1"},
    {"SteamIdHighBitOnly", with([](sim::MatchState& m) {
       m.steamId = std::uint64_t{1} << 63;
       m.playlistId = 0;
     }),
     0.0f, "0"},
    {"SteamIdAllButLowest", with([](sim::MatchState& m) {
       m.steamId = kIdMax - 1;
       m.playlistId = 27;
     }),
     1.0f, "1"},
};

class BadStats : public PluginTest,
                 public ::testing::WithParamInterface<StatsCase> {};

TEST_P(BadStats, AreWrittenInFullUnderTheirOwnSteamIdsLog) {
  world.match = GetParam().match;
  const std::uint64_t id = world.match.steamId;
  world.setRating(id, world.match.playlistId, GetParam().rating);
  playMatch();
  expectLog(log(id), {expectedFields(world.match, GetParam().mmr)});
  // Only that player's log was written.
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry :
       std::filesystem::directory_iterator("bakkesmod/data")) {
    ++files;
  }
  EXPECT_EQ(files, 1u);
}

INSTANTIATE_TEST_SUITE_P(Stats, BadStats, ::testing::ValuesIn(kStats),
                         ByName());

}  // namespace
