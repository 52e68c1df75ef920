// Each playlist's view, built in the same pass as the whole history, against
// the report asked for that playlist alone: the same figures to the byte, its
// sessions and runs made of its own matches only.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "figures/collect.h"
#include "outputs/json_output.h"
#include "read/log_time.h"
#include "report_test_util.h"
#include "support.h"

namespace {

using namespace vantrelo::report;
using std::chrono::minutes;

// Evenings where three playlists take turns inside one session: a duel, two
// doubles and a casual match, then again, with ratings moving and the duel
// and doubles runs apart from each other.
std::string interleavedLog() {
  std::string log = reporttest::kHeader;
  const char* rows[] = {
      "1,0,1,1000,0,Ranked Duel,10,1,2,300,3,2026-03-02 20:00:00,1",
      "0,0,0,1200,0,Ranked Doubles,11,1,1,200,2,2026-03-02 20:08:00,0",
      "0,1,2,-2147483648,1,Casual,6,0,0,400,4,2026-03-02 20:16:00,1",
      "0,0,0,991,0,Ranked Duel,10,1,3,150,1,2026-03-02 20:24:00,0",
      "2,0,1,1191,0,Ranked Doubles,11,1,0,350,3,2026-03-02 20:32:00,0",
      "0,0,1,1009,1,Ranked Duel,10,1,1,420,2,2026-03-02 20:40:00,1",
      "1,0,0,1201,0,Ranked Doubles,11,1,2,260,1,2026-03-03 21:00:00,1",
      "0,0,3,1018,1,Ranked Duel,10,1,0,610,5,2026-03-03 21:08:00,1",
      "0,2,0,-2147483648,0,Casual,6,0,1,180,1,2026-03-03 21:16:00,0",
      "1,0,1,1210,0,Ranked Doubles,11,1,1,300,2,2026-03-03 21:24:00,1",
  };
  for (const char* row : rows) log += std::string(row) + "\r\n";
  return log;
}

Player playerOf(const std::string& bytes) {
  testsupport::writeFileBytes("Vantrelo-Matches-76561198000000001.csv", bytes);
  Player player;
  player.steamId = 76561198000000001u;
  const std::string name = "Vantrelo-Matches-76561198000000001.csv";
  player.sources.push_back({name, name, std::nullopt, {}, name});
  return player;
}

std::string jsonOf(PlayerReport report, minutes gap) {
  report.views.clear();
  const LocalTime now = parseSince("2026-03-03 21:30:00").value();
  return jsonText(playersJson({report}, gap, true, now));
}

// Every view as the player's JSON, beside the same player read again with
// --playlist <id> and otherwise the same settings.
void expectViewsMatchPlaylistRuns(const Player& player, ReadSettings settings) {
  settings.views = true;
  const PlayerReport all = collect(player, settings, nullptr);
  ASSERT_EQ(all.views.size(), all.summary.playlists.size());
  for (std::size_t i = 0; i < all.views.size(); ++i) {
    const PlaylistView& view = all.views[i];
    SCOPED_TRACE("playlist " + std::to_string(view.playlistId));
    EXPECT_EQ(view.playlistId, all.summary.playlists[i].id);
    ReadSettings one = settings;
    one.views = false;
    one.filter.playlists = {std::to_string(view.playlistId)};
    PlayerReport alone = collect(player, one, nullptr);
    PlayerReport asView = alone;
    asView.summary = view.summary;
    EXPECT_EQ(jsonOf(asView, settings.gap), jsonOf(alone, settings.gap));
  }
}

TEST(PlaylistViews, EachIsTheReportOfThatPlaylistAlone) {
  testsupport::TempWorkdir dir;
  const Player interleaved = playerOf(interleavedLog());
  ReadSettings settings;
  expectViewsMatchPlaylistRuns(interleaved, settings);
  // A period that starts mid-history: each view's first rating change starts
  // from its own playlist's earlier rating.
  settings.filter.since = parseSince("2026-03-02 20:30:00");
  expectViewsMatchPlaylistRuns(interleaved, settings);
  // Six weeks of four playlists, with tables large enough to test.
  settings = ReadSettings{};
  settings.gap = minutes{45};
  expectViewsMatchPlaylistRuns(playerOf(reporttest::sampleLog()), settings);
}

TEST(PlaylistViews, RunsAndSessionsCountOnlyTheirOwnPlaylistsMatches) {
  testsupport::TempWorkdir dir;
  ReadSettings settings;
  settings.views = true;
  const PlayerReport all =
      collect(playerOf(interleavedLog()), settings, nullptr);
  ASSERT_EQ(all.views.size(), 3u);
  // The duel and doubles have four matches each, the lower id first; casual
  // has two.
  const Summary& duel = all.views[0].summary;
  const Summary& doubles = all.views[1].summary;
  EXPECT_EQ(all.views[0].playlistId, 10);
  EXPECT_EQ(all.views[1].playlistId, 11);
  EXPECT_EQ(all.views[2].playlistId, 6);
  // The whole history ends on a win after a casual loss; the duel's last
  // three are wins, with other playlists' losses between them.
  EXPECT_EQ(all.summary.overall.streak.length, 1u);
  EXPECT_TRUE(duel.overall.streak.win);
  EXPECT_EQ(duel.overall.streak.length, 2u);
  EXPECT_EQ(duel.overall.streak.longestWins, 2u);
  EXPECT_EQ(doubles.overall.streak.length, 2u);
  EXPECT_EQ(doubles.overall.streak.longestLosses, 2u);
  // Two evenings each, numbered by the playlist's own matches.
  ASSERT_EQ(duel.sessions.size(), 2u);
  EXPECT_EQ(duel.sessions[0].matches, 3u);
  EXPECT_EQ(duel.sessions[1].firstMatch, 3u);
  ASSERT_EQ(doubles.sessions.size(), 2u);
  EXPECT_EQ(doubles.sessions[1].firstMatch, 2u);
  EXPECT_EQ(doubles.sessions[1].matches, 2u);
  EXPECT_EQ(all.summary.sessions[1].firstMatch, 6u);
}

TEST(PlaylistViews, AreBuiltOnlyWhenAskedFor) {
  testsupport::TempWorkdir dir;
  EXPECT_TRUE(collect(playerOf(interleavedLog()), {}, nullptr).views.empty());
}

}  // namespace
