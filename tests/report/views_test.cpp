// Each playlist's view, built in the same pass as the whole history, against
// the report asked for that playlist alone: the same figures to the byte, its
// sessions and runs made of its own matches only.
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "figures/collect.h"
#include "outputs/html.h"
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

// Thirty evenings, one a day, of a duel and a doubles match in turn, forty
// minutes apart: each playlist's own matches are eighty minutes apart, a
// session each with a gap of an hour, while the evening is one session of
// the whole history. The duel's saves move together over an evening (none
// on even evenings, two on odd ones) and step up by two from its 69th
// match, the first of evening 17.
std::string alternatingLog() {
  std::string log = reporttest::kHeader;
  for (std::size_t i = 0; i < 240; ++i) {
    const std::size_t own = i / 2;
    const std::size_t evening = own / 4;
    const bool duel = i % 2 == 0;
    const std::size_t saves =
        duel ? (evening % 2) * 2 + (own >= 68 ? 2 : 0) : own % 3;
    const LocalTime time =
        LocalTime{std::chrono::local_days{std::chrono::year{2026} /
                                          std::chrono::April / 1}} +
        std::chrono::days{evening} + std::chrono::hours{19} +
        std::chrono::minutes{40 * (i % 8)};
    const auto n = [](std::size_t value) { return std::to_string(value); };
    log += n(own % 2) + "," + n(own % 5 == 0 ? 1 : 0) + "," + n(own % 4) +
           ",-2147483648," + n(own % 7 == 0 ? 1 : 0) +
           (duel ? ",Ranked Duel,10," : ",Ranked Doubles,11,") + "1," +
           n(saves) + "," + n(200 + 30 * (own % 6)) + "," + n(3 + own % 3) +
           "," + formatDateTime(time) + "," + (own % 3 != 0 ? "1" : "0") +
           "\r\n";
  }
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

// The log read as one player's, with each playlist's view.
PlayerReport collectWithViews(const std::string& log) {
  ReadSettings settings;
  settings.views = true;
  return collect(playerOf(log), settings, nullptr);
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
    const View& view = all.views[i];
    const std::int32_t id = view.key.playlistId().value();
    SCOPED_TRACE("playlist " + std::to_string(id));
    EXPECT_EQ(view.key, ViewKey::playlist(all.summary.playlists[i].id));
    ReadSettings one = settings;
    one.views = false;
    one.filter.playlists = {std::to_string(id)};
    PlayerReport alone = collect(player, one, nullptr);
    PlayerReport asView = alone;
    asView.summary = view.summary;
    // A view keeps its latest sessions, as the page shows them, and where
    // every one of them starts.
    EXPECT_EQ(view.summary.sessionStarts, alone.summary.sessionStarts);
    while (alone.summary.sessions.size() > kLatestSessions) {
      alone.summary.sessions.pop_front();
    }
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
  // Two playlists with trends, their matches in turn.
  settings = ReadSettings{};
  expectViewsMatchPlaylistRuns(playerOf(alternatingLog()), settings);
}

// The duel's matches alone, in its own sessions (`ownSessions`) or in the
// evenings of the whole history.
TrendInput duelAlone(bool ownSessions) {
  TrendInput input;
  for (std::size_t own = 0; own < 120; ++own) {
    Match match;
    match.time = LocalTime{std::chrono::local_days{std::chrono::year{2026} /
                                                   std::chrono::April / 1}} +
                 std::chrono::days{own / 4} + std::chrono::hours{19} +
                 std::chrono::minutes{80 * (own % 4)};
    match.win = own % 3 != 0;
    match.mvp = own % 7 == 0;
    match.stats = {.goals = static_cast<std::int64_t>(own % 4),
                   .assists = static_cast<std::int64_t>(own % 2),
                   .saves = static_cast<std::int64_t>((own / 4 % 2) * 2 +
                                                      (own >= 68 ? 2 : 0)),
                   .shots = static_cast<std::int64_t>(3 + own % 3),
                   .demos = own % 5 == 0 ? 1 : 0,
                   .score = static_cast<std::int64_t>(200 + 30 * (own % 6))};
    input.add(match.time, ownSessions || own % 4 == 0, trendValues(match));
  }
  return input;
}

TEST(PlaylistTrends, UseThePlaylistsOwnMatchesAndSessions) {
  testsupport::TempWorkdir dir;
  const PlayerReport all = collectWithViews(alternatingLog());
  ASSERT_EQ(all.summary.trends.size(), 2u);
  const PlaylistTrends& duel = all.summary.trends[0];
  EXPECT_EQ(duel.playlistId, 10);
  EXPECT_EQ(duel.matches, 120u);
  const auto own = computeTrends(duelAlone(true), kTrendStats);
  const auto evenings = computeTrends(duelAlone(false), kTrendStats);
  ASSERT_TRUE(own && evenings);
  ASSERT_EQ(duel.stats.size(), own->size());
  for (std::size_t s = 0; s < own->size(); ++s) {
    SCOPED_TRACE(std::string(duel.stats[s].key));
    ASSERT_EQ(duel.stats[s].test.has_value(), own->at(s).test.has_value());
    if (!duel.stats[s].test) continue;
    const TrendTest& test = *duel.stats[s].test;
    EXPECT_EQ(test.statistic, own->at(s).test->statistic);
    EXPECT_EQ(test.split.match, own->at(s).test->split.match);
  }
  // Its saves step where its own 69th match starts evening 17; the
  // evenings' sessions, which move together, would weigh it less.
  const TrendTest& saves = *duel.stats[3].test;
  EXPECT_EQ(saves.split.match, 69u);
  EXPECT_TRUE(saves.changed);
  EXPECT_GT(saves.statistic, evenings->at(3).test->statistic * 1.5);
  // Each view carries its playlist's entry, as the JSON above compares.
  ASSERT_EQ(all.views.size(), 2u);
  EXPECT_EQ(all.views[0].summary.trends.size(), 1u);
  EXPECT_EQ(all.views[1].summary.trends.at(0).playlistId, 11);
  // Read without views, the whole history forms each playlist's sessions
  // for its trends itself, and comes to the same trends in the same order.
  const PlayerReport plain = collect(playerOf(alternatingLog()), {}, nullptr);
  EXPECT_EQ(nlohmann::ordered_json(plain.summary.trends).dump(),
            nlohmann::ordered_json(all.summary.trends).dump());
}

// Read as the page reads (the latest sessions kept), each view still counts
// all of its sessions: thirty evenings of the whole history, and the 120
// matches of each playlist each a session of its own, eighty minutes apart.
TEST(PlaylistViews, ThePageCountsEverySessionOfEachView) {
  testsupport::TempWorkdir dir;
  ReadSettings settings;
  settings.views = true;
  settings.allSessions = false;
  const PlayerReport all = collect(playerOf(alternatingLog()), settings, {});
  ASSERT_EQ(all.views.size(), 2u);
  const std::string page = reportHtml({all}, LocalTime{}, settings.gap);
  const auto count = [&page](const std::string& text) {
    std::size_t n = 0;
    for (auto at = page.find(text); at != std::string::npos;
         at = page.find(text, at + 1)) {
      ++n;
    }
    return n;
  };
  EXPECT_EQ(count("<p class=\"note\">30 sessions in all; the latest 10 shown."),
            1u);
  EXPECT_EQ(
      count("<p class=\"note\">120 sessions in all; the latest 10 shown."), 2u);
  EXPECT_EQ(count("<td data-field=\"when\">"), 3 * kLatestSessions);
}

TEST(PlaylistViews, RunsAndSessionsCountOnlyTheirOwnPlaylistsMatches) {
  testsupport::TempWorkdir dir;
  const PlayerReport all = collectWithViews(interleavedLog());
  ASSERT_EQ(all.views.size(), 3u);
  // The duel and doubles have four matches each, the lower id first; casual
  // has two.
  const Summary& duel = all.views[0].summary;
  const Summary& doubles = all.views[1].summary;
  EXPECT_EQ(all.views[0].key, ViewKey::playlist(10));
  EXPECT_EQ(all.views[1].key, ViewKey::playlist(11));
  EXPECT_EQ(all.views[2].key, ViewKey::playlist(6));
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
