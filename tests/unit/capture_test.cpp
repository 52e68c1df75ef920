// Match-end capture: which matches qualify, the host calls made on the way,
// the handles released, and the text of every captured column.
#include <ctime>
#include <functional>
#include <limits>
#include <regex>
#include <string>
#include <vector>

#include "plugin_fixture.h"

namespace {

using Strings = std::vector<std::string>;

// Every host call of a qualifying capture, in order, then the releases.
const Strings kQualifyingCalls = {
    "GameWrapper::IsInOnlineGame",
    "GameWrapper::GetOnlineGame",
    "ActorWrapper::IsNull",
    "GameEventWrapper::GetPlaylist",
    "GameSettingPlaylistWrapper::IsLanMatch",
    "GameSettingPlaylistWrapper::IsPrivateMatch",
    "GameEventWrapper::GetLocalPrimaryPlayer",
    "ActorWrapper::IsNull",
    "PlayerControllerWrapper::GetPRI",
    "ActorWrapper::IsNull",
    "ServerWrapper::GetMatchWinner",
    "ActorWrapper::IsNull",
    "TeamInfoWrapper::GetTeamNum",
    "PlayerReplicationInfoWrapper::GetTeamNum",
    "GameSettingPlaylistWrapper::GetPlaylistId",
    "GameSettingPlaylistWrapper::GetTitle",
    "UnrealStringWrapper::ToString",
    "GameSettingPlaylistWrapper::GetbRanked",
    "PriWrapper::GetMatchGoals",
    "PriWrapper::GetMatchAssists",
    "PriWrapper::GetMatchSaves",
    "PriWrapper::GetMatchDemolishes",
    "PriWrapper::GetMatchShots",
    "PriWrapper::GetMatchScore",
    "PriWrapper::GetbMatchMVP",
    "GameWrapper::GetSteamID",
    "GameWrapper::SetTimeout",
    "~UnrealStringWrapper",
    "~TeamWrapper",
    "~PriWrapper",
    "~PlayerControllerWrapper",
    "~GameSettingPlaylistWrapper",
    "~ServerWrapper",
};

// Compares the whole trace with the list, so an extra, missing or reordered host call fails, as
// does a handle released out of turn.
TEST_F(PluginTest, QualifyingCaptureCallsTheHostInOrderAndReleasesInReverse) {
  world.tracing = true;
  endMatch();
  EXPECT_EQ(world.trace, kQualifyingCalls);
  EXPECT_EQ(world.pendingTimers(), 1u);
  // The capture leaves exactly one timer behind, due six seconds later on the simulated clock.
  EXPECT_DOUBLE_EQ(world.nextDue() - world.now(), 6.0);
}

// One condition that stops a capture early. The expected trace is the first `callsMade` entries of
// kQualifyingCalls followed by `released`, so a change to that list can shift the counts here.
struct Gate {
  const char* name;
  std::function<void(sim::MatchState&)> fail;
  // How many of the qualifying calls happen before the handler gives up.
  std::size_t callsMade;
  // The handles it then releases, last obtained first.
  Strings released;
  friend void PrintTo(const Gate& c, std::ostream* os) { *os << c.name; }
};

class CaptureGate : public PluginTest,
                    public ::testing::WithParamInterface<Gate> {};

// Plays one complete match first, so that there is a filled record and a written log to damage,
// then ends a second match that fails the gate and checks that both are unchanged.
TEST_P(CaptureGate, FailingGateStopsThereAndLeavesTheLastMatchAlone) {
  world.match.goals = 4;
  world.setRating(kSteamId, 11, 1100.0f);
  playMatch();
  const MatchRecord before = plugin->matchRecord;
  // Twelve columns come from the capture, and MMR is the thirteenth once the match has been played
  // through.
  ASSERT_EQ(before.size(), 13u);
  const std::string logBefore = log();

  // The gate is broken only now, after the first match was logged in full.
  GetParam().fail(world.match);
  // Differs from the 4 goals of the first match, so a handler that filled the record before
  // checking the gate would show in the comparison below.
  world.match.goals = 9;
  // Switched on this late so that the first match's calls stay out of the trace.
  world.tracing = true;
  endMatch();

  // For "Lan", the first 5 calls end at IsLanMatch; the playlist and server releases are then
  // appended, giving 7 entries in all.
  Strings expected(kQualifyingCalls.begin(),
                   kQualifyingCalls.begin() +
                       static_cast<std::ptrdiff_t>(GetParam().callsMade));
  expected.insert(expected.end(), GetParam().released.begin(),
                  GetParam().released.end());
  EXPECT_EQ(world.trace, expected);
  EXPECT_EQ(world.pendingTimers(), 0u);
  EXPECT_EQ(plugin->matchRecord, before);
  // Runs the simulated clock far past the six-second delay, so a write that was merely postponed
  // would reach the log before it is compared.
  world.advance(60.0);
  EXPECT_EQ(log(), logBefore);
}

// A null handle is still a handle to release: "NoOnlineGame" stops after the null check, call 3,
// and still expects ~ServerWrapper. "LanAndPrivate" stops at 5 like "Lan", because the LAN
// question comes first and the private one is then not asked.
INSTANTIATE_TEST_SUITE_P(
    Gates, CaptureGate,
    ::testing::Values(
        Gate{"Offline",
             [](sim::MatchState& m) { m.inOnlineGame = false; },
             1,
             {}},
        Gate{"NoOnlineGame",
             [](sim::MatchState& m) { m.hasOnlineGame = false; },
             3,
             {"~ServerWrapper"}},
        Gate{"Lan",
             [](sim::MatchState& m) { m.lan = true; },
             5,
             {"~GameSettingPlaylistWrapper", "~ServerWrapper"}},
        Gate{"Private",
             [](sim::MatchState& m) { m.privateMatch = true; },
             6,
             {"~GameSettingPlaylistWrapper", "~ServerWrapper"}},
        Gate{"LanAndPrivate",
             [](sim::MatchState& m) { m.lan = m.privateMatch = true; },
             5,
             {"~GameSettingPlaylistWrapper", "~ServerWrapper"}},
        Gate{"NoPlayer",
             [](sim::MatchState& m) { m.hasPlayer = false; },
             8,
             {"~PlayerControllerWrapper", "~GameSettingPlaylistWrapper",
              "~ServerWrapper"}},
        Gate{"NoStatistics",
             [](sim::MatchState& m) { m.hasPri = false; },
             10,
             {"~PriWrapper", "~PlayerControllerWrapper",
              "~GameSettingPlaylistWrapper", "~ServerWrapper"}},
        Gate{"NoWinningTeam",
             [](sim::MatchState& m) { m.hasWinner = false; },
             12,
             {"~TeamWrapper", "~PriWrapper", "~PlayerControllerWrapper",
              "~GameSettingPlaylistWrapper", "~ServerWrapper"}}),
    ByName());

// Gives the numeric statistics of the match mostly different values, so that columns swapped with
// each other are noticed. Only endMatch runs, so MMR must not be there yet.
TEST_F(PluginTest, CaptureSetsTheTwelveColumnsFromTheHost) {
  world.match.playlistId = 13;
  world.match.playlistTitle = "Ranked Standard";
  world.match.ranked = 1;
  world.match.goals = 2;
  world.match.assists = 1;
  world.match.saves = 3;
  world.match.demolishes = 4;
  world.match.shots = 5;
  world.match.score = 612;
  world.match.mvp = 1;
  world.match.playerTeam = 1;
  world.match.winnerTeam = 1;
  endMatch();

  // A copy, so erasing the timestamp below leaves the plugin's own record whole.
  MatchRecord record = plugin->matchRecord;
  ASSERT_EQ(record.count("Timestamp"), 1u);
  EXPECT_TRUE(std::regex_match(record["Timestamp"],
                               std::regex(testsupport::kTimestampPattern)))
      << record["Timestamp"];
  // The capture time cannot be known beforehand, so only its form is checked. With it gone, the
  // other eleven columns are compared as a whole, which also catches any unexpected column.
  record.erase("Timestamp");
  EXPECT_EQ(record, (MatchRecord{{"Win", "1"},
                                 {"Playlist ID", "13"},
                                 {"Playlist", "Ranked Standard"},
                                 {"Ranked", "1"},
                                 {"Goals", "2"},
                                 {"Assists", "1"},
                                 {"Saves", "3"},
                                 {"Demos", "4"},
                                 {"Shots", "5"},
                                 {"Score", "612"},
                                 {"MVP", "1"}}));
}

// The current local time in the log's own layout, worked out here without the plugin.
std::string localNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
#if defined(_WIN32)
  // The two platform functions take their arguments in opposite order; both fill the caller's
  // struct instead of a shared static one.
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  char text[32];
  // strftime returns the number of characters written, 19 for this layout, and that becomes the
  // string's length.
  return std::string(
      text, std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local));
}

// Brackets the capture between two clock readings, so the test holds even when the second changes
// midway.
TEST_F(PluginTest, TimestampIsTheLocalTimeOfTheCapture) {
  const std::string before = localNow();
  endMatch();
  const std::string after = localNow();
  const std::string stamp = plugin->matchRecord["Timestamp"];
  // Comparing text works as comparing times here, because the fields have fixed width and run from
  // year down to second.
  EXPECT_GE(stamp, before);
  EXPECT_LE(stamp, after);
}

// One change to the match and the exact text that a single column must then hold.
struct ColumnCase {
  const char* name;
  std::function<void(sim::MatchState&)> set;
  const char* column;
  const char* text;
  friend void PrintTo(const ColumnCase& c, std::ostream* os) { *os << c.name; }
};

class CaptureColumn : public PluginTest,
                      public ::testing::WithParamInterface<ColumnCase> {};

// Looks at the record straight after the capture, before any row is written, so the text is the
// stored one without CSV quoting.
TEST_P(CaptureColumn, HasItsText) {
  GetParam().set(world.match);
  endMatch();
  EXPECT_EQ(plugin->matchRecord[GetParam().column], GetParam().text);
}

constexpr int kIntMin = std::numeric_limits<int>::min();
constexpr int kIntMax = std::numeric_limits<int>::max();

// The extremes catch conversions through the wrong type: 4294967295 would come out as -1 through a
// signed int, and -2147483648 has no positive int counterpart, so code that negates before
// printing would overflow. Flags of 2 and 7 must keep their number and not be reduced to 1.
INSTANTIATE_TEST_SUITE_P(
    Texts, CaptureColumn,
    ::testing::Values(
        ColumnCase{"SameTeamWins",
                   [](sim::MatchState& m) { m.playerTeam = m.winnerTeam = 1; },
                   "Win", "1"},
        ColumnCase{"OtherTeamLoses",
                   [](sim::MatchState& m) {
                     m.playerTeam = 0;
                     m.winnerTeam = 1;
                   },
                   "Win", "0"},
        ColumnCase{"HighTeamNumbersCompareExactly",
                   [](sim::MatchState& m) {
                     // Two neighbouring values at the top of a byte's range must still count as
                     // different teams.
                     m.playerTeam = 255;
                     m.winnerTeam = 254;
                   },
                   "Win", "0"},
        ColumnCase{"NegativeGoals", [](sim::MatchState& m) { m.goals = -3; },
                   "Goals", "-3"},
        ColumnCase{"LowestAssists",
                   [](sim::MatchState& m) { m.assists = kIntMin; }, "Assists",
                   "-2147483648"},
        ColumnCase{"HighestSaves",
                   [](sim::MatchState& m) { m.saves = kIntMax; }, "Saves",
                   "2147483647"},
        ColumnCase{"ZeroDemos", [](sim::MatchState& m) { m.demolishes = 0; },
                   "Demos", "0"},
        ColumnCase{"NegativeScore", [](sim::MatchState& m) { m.score = -50; },
                   "Score", "-50"},
        ColumnCase{"NegativePlaylistId",
                   [](sim::MatchState& m) { m.playlistId = -1; }, "Playlist ID",
                   "-1"},
        ColumnCase{"RankedFlagAboveOne",
                   [](sim::MatchState& m) { m.ranked = 2; }, "Ranked", "2"},
        ColumnCase{"RankedFlagHighestHasNoSign",
                   [](sim::MatchState& m) { m.ranked = 4294967295u; }, "Ranked",
                   "4294967295"},
        ColumnCase{"MvpFlagAboveOne", [](sim::MatchState& m) { m.mvp = 7; },
                   "MVP", "7"},
        ColumnCase{"EmptyTitle",
                   [](sim::MatchState& m) { m.playlistTitle.clear(); },
                   "Playlist", ""},
        ColumnCase{"TitleWithCommaAndQuotesStoredUnchanged",
                   [](sim::MatchState& m) {
                     m.playlistTitle = "Hoops, \"Tournament\"";
                   },
                   "Playlist", "Hoops, \"Tournament\""}),
    ByName());

// The first match is played through and so has an MMR; the second is only captured. Overwriting
// the columns in place would leave that old MMR behind and give 13 entries, so a count of 12 shows
// the record was emptied first.
TEST_F(PluginTest, SecondMatchRefillsTheRecordFromScratch) {
  world.match.goals = 3;
  playMatch();
  ASSERT_EQ(plugin->matchRecord.count("MMR"), 1u);
  world.match.goals = 1;
  endMatch();
  EXPECT_EQ(plugin->matchRecord.size(), 12u);
  EXPECT_EQ(plugin->matchRecord.count("MMR"), 0u);
  EXPECT_EQ(plugin->matchRecord["Goals"], "1");
}

}  // namespace
