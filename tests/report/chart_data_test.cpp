// The rating chart's points in column form, as the page's script reads
// them: which playlists, the steps it adds up, times as the log's own clock,
// results; each player's chart under their own key; the page's budget for a
// long career; and the page's chart markup with titles that try to end its
// script.
#include "outputs/chart_data.h"

#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>

#include "figures/collect.h"
#include "figures/summary.h"
#include "outputs/chart.h"
#include "outputs/html.h"
#include "outputs/markup.h"
#include "outputs/palette.h"
#include "report_test_util.h"
#include "support.h"

namespace {

using namespace vantrelo::report;
using Json = nlohmann::json;

Summary summaryOf(const std::string& bytes) {
  testsupport::TempWorkdir dir;
  return reporttest::readLogs({bytes}).report.summary;
}

// The chart of a player with no view per playlist, as written, read back.
std::string chartText(const Summary& summary, JsonText text = JsonText::kFile) {
  std::string out;
  appendChart(out, summary, {}, text);
  return out;
}
Json chartColumns(const Summary& summary) {
  return Json::parse(chartText(summary));
}

// The steps added up, as the page's script does.
std::vector<long long> sums(const Json& steps) {
  std::vector<long long> out;
  long long at = 0;
  for (const Json& step : steps) {
    if (step.is_null()) {
      out.push_back(-1);
      continue;
    }
    at += step.get<long long>();
    out.push_back(at);
  }
  return out;
}

TEST(ChartColumns, ArraysPerRankedPlaylistInTheSummarysOrder) {
  const std::string log =
      std::string(reporttest::kHeader) +
      "0,0,1,1000,0,Doubles,11,1,0,100,1,2024-03-01 19:00:00,1\r\n"
      "0,0,1,0,0,Casual,6,0,0,100,1,2024-03-01 19:10:00,0\r\n"
      "0,0,1,900,0,Duel,10,1,0,100,1,2024-03-01 19:20:00,0\r\n"
      "0,0,1,1009,0,Doubles,11,1,0,100,1,,1\r\n"
      "0,0,1,1001,0,Doubles,11,1,0,100,1,2024-03-08 20:00:05,0\r\n";
  const Json chart = chartColumns(summaryOf(log));
  EXPECT_EQ(chart["matches"], 5);
  // Two sessions: from the first match, and a week later from the fifth.
  EXPECT_EQ(sums(chart["sessions"]), (std::vector<long long>{0, 4}));
  const Json& playlists = chart["playlists"];
  ASSERT_EQ(playlists.size(), 2u);  // the casual one has no line

  const Json& doubles = playlists[0];
  EXPECT_EQ(doubles["id"], 11);
  EXPECT_EQ(doubles["title"], "Doubles");
  EXPECT_EQ(doubles["colour"], palette::kSeries[0]);
  EXPECT_EQ(doubles["dashed"], false);
  EXPECT_EQ(sums(doubles["match"]), (std::vector<long long>{0, 3, 4}));
  EXPECT_EQ(doubles["rating"], Json({1000, 1009, 1001}));
  EXPECT_EQ(doubles["won"], "WWL");
  // Seconds of the log's own clock, counted as if UTC: 2024-03-01 19:00:00
  // is 1709319600; the row without a time is null and steps past it.
  const std::vector<long long> times = sums(doubles["time"]);
  EXPECT_EQ(times, (std::vector<long long>{1709319600, -1,
                                           1709319600 + 7 * 86400 + 3600 + 5}));

  const Json& duel = playlists[1];
  EXPECT_EQ(duel["title"], "Duel");
  EXPECT_EQ(duel["colour"], palette::kSeries[1]);
  EXPECT_EQ(sums(duel["match"]), (std::vector<long long>{2}));
  EXPECT_EQ(duel["won"], "L");
}

// What the range buttons count back from: the latest time of the view's
// matches, casual ones too, and each playlist's view's own latest time and
// match count; no time at all is null.
TEST(ChartColumns, LatestTimesAndCountsForTheRangeButtons) {
  testsupport::TempWorkdir dir;
  const std::string header = reporttest::kHeader;
  const std::string name = "Vantrelo-Matches-76561198000000001.csv";
  const auto chartOf = [&](const std::string& rows) {
    testsupport::writeFileBytes(name, header + rows);
    Player player;
    player.sources.push_back({name, name, std::nullopt, {}, name});
    ReadSettings settings;
    settings.keepRatings = true;
    settings.views = true;
    std::string out;
    appendChart(out, collect(player, settings, nullptr), JsonText::kFile);
    return Json::parse(out);
  };
  const long long march1 = 1709251200;  // 2024-03-01 00:00:00
  const Json chart = chartOf(
      "0,0,1,1000,0,Doubles,11,1,0,100,1,2024-03-01 19:00:00,1\r\n"
      "0,0,1,900,0,Duel,10,1,0,100,1,2024-03-01 19:20:00,0\r\n"
      "0,0,1,1009,0,Doubles,11,1,0,100,1,,1\r\n"
      "0,0,1,1001,0,Doubles,11,1,0,100,1,2024-03-02 20:00:00,0\r\n"
      "0,0,1,0,0,Casual,6,0,0,100,1,2024-03-05 21:00:00,0\r\n");
  EXPECT_EQ(chart["latest"], march1 + 4 * 86400 + 21 * 3600);
  const Json& playlists = chart["playlists"];
  ASSERT_EQ(playlists.size(), 2u);
  EXPECT_EQ(playlists[0]["id"], 11);
  EXPECT_EQ(playlists[0]["ownLatest"], march1 + 86400 + 20 * 3600);
  EXPECT_EQ(playlists[0]["ownMatches"], 3);
  EXPECT_EQ(playlists[1]["id"], 10);
  EXPECT_EQ(playlists[1]["ownLatest"], march1 + 19 * 3600 + 20 * 60);
  EXPECT_EQ(playlists[1]["ownMatches"], 1);

  const Json untimed = chartOf(
      "0,0,1,1000,0,Doubles,11,1,0,100,1,,1\r\n"
      "0,0,1,900,0,Duel,10,1,0,100,1,,0\r\n");
  EXPECT_TRUE(untimed["latest"].is_null());
  EXPECT_TRUE(untimed["playlists"][0]["ownLatest"].is_null());
}

TEST(ChartColumns, NoRankedRatingNoPlaylists) {
  const Json chart = chartColumns(
      summaryOf(std::string(reporttest::kHeader) +
                "0,0,1,1000,0,Casual,6,0,0,100,1,2024-03-01 19:00:00,1\r\n"));
  EXPECT_TRUE(chart["playlists"].empty());
  EXPECT_EQ(chart["matches"], 1);
}

// Sessions of 2, 3 and 1 matches: each start is the step from the one
// before, so the steps add up to each session's first match.
TEST(ChartColumns, SessionStartsAreStepsFromTheOneBefore) {
  std::string log = reporttest::kHeader;
  for (const char* time : {"03-01 19:00", "03-01 19:10", "03-02 19:00",
                           "03-02 19:10", "03-02 19:20", "03-03 19:00"}) {
    log += "0,0,1,1000,0,Doubles,11,1,0,100,1,2024-" + std::string(time) +
           ":00,1\r\n";
  }
  const Json chart = chartColumns(summaryOf(log));
  EXPECT_EQ(chart["sessions"], Json({0, 2, 3}));
  EXPECT_EQ(sums(chart["sessions"]), (std::vector<long long>{0, 2, 5}));
}

// Each player's chart under their own key, in /chart.json and in the
// page's figures alike, whatever their place: a Steam ID, or the one log's
// name, quotes and all. A player with no ranked rating has no points.
TEST(ChartsJson, EachChartUnderItsPlayersKey) {
  testsupport::TempWorkdir dir;
  const std::string header = reporttest::kHeader;
  PlayerReport casual =
      reporttest::readLogs(
          {header + "0,0,1,0,0,Casual,6,0,0,100,1,2024-03-01 19:00:00,1\r\n"})
          .report;
  casual.steamId = 76561198000000001u;
  PlayerReport ranked =
      reporttest::readLogs(
          {header +
           "0,0,1,1000,0,Doubles,11,1,0,100,1,2024-03-01 19:00:00,1\r\n"})
          .report;
  ranked.steamId = 76561198000000002u;
  PlayerReport named = ranked;
  named.steamId.reset();
  named.files = {"a \"quoted\" log.csv"};
  const std::vector<PlayerReport> players = {casual, ranked, named};
  const std::string keys[] = {"76561198000000001", "76561198000000002",
                              "a \"quoted\" log.csv"};

  const Json json = Json::parse(chartsJson(players));
  ASSERT_EQ(json["players"].size(), 3u);
  EXPECT_TRUE(json["players"][0]["chart"]["playlists"].empty());
  const std::string page =
      reportHtml(players, *ranked.summary.lastTime, std::chrono::minutes{60});
  std::size_t section = 0;
  for (std::size_t i = 0; i < players.size(); ++i) {
    SCOPED_TRACE(keys[i]);
    EXPECT_EQ(chartKey(players[i]), keys[i]);
    EXPECT_EQ(json["players"][i]["key"], keys[i]);
    EXPECT_EQ(json["players"][i]["chart"], chartColumns(players[i].summary));
    // Written a column at a time, the text is what a dump of the whole
    // object gives, as the page's script and /chart.json have read it.
    EXPECT_EQ(chartText(players[i].summary),
              json["players"][i]["chart"].dump());
    // In the player's own section, after the one before.
    section = page.find("<section class=\"player\"", section + 1);
    const std::size_t figure = page.find("<figure class=\"chart\"" +
                                         attr("data-chart", keys[i]) + ">");
    EXPECT_LT(section, figure);
    EXPECT_LT(figure, page.find("</section>", section));
  }
}

// No title can end the JSON's <script> element or open a comment in it,
// and the JSON still reads back to the title.
TEST(ChartColumns, TitlesCannotEndTheScriptElement) {
  const std::string title = "</script><!--<script>";
  const std::string text =
      chartText(summaryOf(std::string(reporttest::kHeader) + "0,0,1,1000,0," +
                          title + ",40,1,0,100,1,2024-03-01 19:00:00,1\r\n"),
                JsonText::kInScript);
  EXPECT_EQ(text.find('<'), std::string::npos) << text;
  EXPECT_EQ(Json::parse(text)["playlists"][0]["title"], title);
}

// A career of `matches` in three ranked playlists, sessions of eight.
std::string longCareer(int matches) {
  std::string bytes = reporttest::kHeader;
  const char* playlists[] = {"Ranked Doubles,11", "Ranked Standard,13",
                             "Ranked Duel,10"};
  for (int i = 0; i < matches; ++i) {
    const int minute = i * 9 + i / 8 * 1200;
    char time[32];
    std::snprintf(time, sizeof time, "20%02d-%02d-%02d %02d:%02d:%02d",
                  20 + minute / (60 * 24 * 336),
                  1 + minute / (60 * 24 * 28) % 12, 1 + minute / (60 * 24) % 28,
                  minute / 60 % 24, minute % 60, i % 60);
    bytes += "0,0,1," + std::to_string(1000 + (i * 7919) % 600) + ",0," +
             playlists[i % 3] + ",1,0,100,1," + time + "," +
             std::to_string(i % 2) + "\r\n";
  }
  return bytes;
}

// A career of 40,000 matches fits the page's budget of 2 MB, chart and
// all, in the written page and the served /chart.json alike.
TEST(ChartColumns, FortyThousandMatchesStayUnderTwoMegabytes) {
  testsupport::TempWorkdir dir;
  const reporttest::Read read = reporttest::readLogs({longCareer(40000)});
  ASSERT_EQ(read.report.summary.overall.matches, 40000u);
  // Long after its last match: the page as a player opens it the next day.
  const std::string page = reportHtml(
      {read.report}, *read.report.summary.lastTime + std::chrono::days{1},
      std::chrono::minutes{60});
  EXPECT_LE(page.size(), 2u * 1000 * 1000);
  std::string chart;
  appendChart(chart, read.report, JsonText::kInScript);
  EXPECT_NE(page.find(chart), std::string::npos);
  EXPECT_LE(chartsJson({read.report}).size(), 2u * 1000 * 1000);
}

// A page written to a file is handed on in pieces as its chart is made,
// and the pieces make the page the served page holds whole.
TEST(ChartColumns, APageHandedOnInPiecesIsThePageWhole) {
  testsupport::TempWorkdir dir;
  const reporttest::Read read = reporttest::readLogs({longCareer(90000)});
  const LocalTime now = *read.report.summary.lastTime;
  const std::string whole =
      reportHtml({read.report}, now, std::chrono::minutes{60});
  std::string pieces;
  std::size_t handed = 0;
  const std::string rest = reportHtml(
      {read.report}, now, std::chrono::minutes{60}, {}, [&](std::string& text) {
        pieces += text;
        text.clear();
        ++handed;
      });
  EXPECT_GE(handed, 1u);
  EXPECT_LT(rest.size(), whole.size() / 2);
  EXPECT_EQ(pieces + rest, whole);
  // Its columns of 30,000 points are written in pieces too, and read back
  // as the one array each.
  std::string chart;
  appendChart(chart, read.report, JsonText::kFile);
  const Json parsed = Json::parse(chart);
  EXPECT_EQ(parsed.dump(), chart);
  ASSERT_EQ(parsed["playlists"].size(), 3u);
  for (const Json& playlist : parsed["playlists"]) {
    EXPECT_EQ(playlist["match"].size(), 30000u);
    EXPECT_EQ(playlist["rating"].size(), 30000u);
    EXPECT_EQ(playlist["won"].get<std::string>().size(), 30000u);
  }
}

}  // namespace
