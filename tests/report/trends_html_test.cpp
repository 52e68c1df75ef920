// The page's Trends sections: a playlist's charts in their order with the
// right level lines, the all-playlists view's links and too-few line, and
// the page written from a log showing a section only where 100 matches are.
#include "outputs/trends_html.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <regex>
#include <string>
#include <tuple>
#include <vector>

#include "outputs/markup.h"
#include "outputs/trend_words.h"
#include "read/log_time.h"
#include "report_test_util.h"
#include "support.h"

namespace {

using namespace vantrelo::report;

LocalTime day(int i) {
  return LocalTime{std::chrono::local_days{std::chrono::year{2026} /
                                           std::chrono::March / 1}} +
         std::chrono::days{i} + std::chrono::hours{20};
}

// Four blocks of 30 matches, each at 1.5 (1.2–1.8), and a test that splits
// them at match 61, changed or not, that could see a step of 0.62; no test
// for a stat that never varies.
StatTrend statOf(std::string_view key, bool changed, bool tested = true) {
  StatTrend trend{key, {}, std::nullopt};
  for (int i = 0; i < 4; ++i) {
    TrendBlock block;
    block.matches = 30;
    block.mean = 1.5;
    block.low = 1.2;
    block.high = 1.8;
    block.first = day(10 * i);
    block.last = day(10 * i + 9);
    trend.blocks.push_back(block);
  }
  if (tested) {
    trend.test = TrendTest{2.5,
                           changed ? 1e-6 : 0.4,
                           changed,
                           TrendSplit{61, day(20)},
                           TrendLevel{60, 1, 0.8, 1.2},
                           TrendLevel{60, 2, 1.8, 2.2},
                           1.0,
                           0.62};
  }
  return trend;
}

PlaylistTrends playlistOf(std::int32_t id, std::string name,
                          std::vector<StatTrend> stats) {
  return {id, std::move(name), 120, std::move(stats)};
}

// The page's figures of each stat's chart, by data-stat, in page order, and
// each one's markup.
struct Chart {
  std::string stat;
  std::string markup;
};
std::vector<Chart> chartsIn(const std::string& page) {
  const std::string open = "<figure class=\"trend\" data-stat=\"";
  std::vector<Chart> charts;
  for (auto at = page.find(open); at != std::string::npos;
       at = page.find(open, at + 1)) {
    const std::size_t stat = at + open.size();
    const std::size_t end = page.find("</figure>", at);
    charts.push_back({page.substr(stat, page.find('"', stat) - stat),
                      page.substr(at, end - at)});
  }
  return charts;
}

TEST(TrendsSection, ShowsChangedStatsFirstEachInTheStatsOrder) {
  const PlaylistTrends trends = playlistOf(
      11, "Ranked Doubles",
      {statOf("win", false), statOf("goals", true), statOf("saves", false),
       statOf("demos", false, false), statOf("mvp", true)});
  const std::string section = trendsSection(trends);
  std::vector<std::string> order;
  for (const Chart& chart : chartsIn(section)) order.push_back(chart.stat);
  EXPECT_EQ(order, (std::vector<std::string>{"goals", "mvp", "win", "saves",
                                             "demos"}));
  // The sentences and what they mean come before the charts.
  const std::size_t charts = section.find("<figure");
  for (const std::string& sentence : trendSentences(trends)) {
    EXPECT_LT(section.find(escapeMarkup(sentence)), charts) << sentence;
  }
  EXPECT_LT(section.find(escapeMarkup(whatATrendMeans())), charts);
  EXPECT_LT(section.find(std::string(kLatestMatchesInRecentForm)), charts);
}

// Under each tested stat's chart, before its numbers, the step its test
// can see; a stat never tested can see none.
TEST(TrendsSection, SaysUnderEachChartWhatItsTestCanSee) {
  const PlaylistTrends trends =
      playlistOf(11, "Ranked Doubles",
                 {statOf("win", true), statOf("saves", false),
                  statOf("demos", false, false)});
  const std::vector<Chart> charts = chartsIn(trendsSection(trends));
  ASSERT_EQ(charts.size(), 3u);
  for (const Chart& chart : charts) {
    SCOPED_TRACE(chart.markup);
    const std::size_t said = chart.markup.find("<p class=\"note detectable\">");
    if (chart.stat == "demos") {
      EXPECT_EQ(said, std::string::npos);
      continue;
    }
    EXPECT_GT(said, chart.markup.find("</svg>"));
    EXPECT_LT(said, chart.markup.find("<details class=\"numbers\">"));
  }
  EXPECT_NE(charts[0].markup.find(
                ">A step of 62 points in your win rate halfway through your "
                "120 matches shows half the time.</p>"),
            std::string::npos);
  EXPECT_NE(charts[1].markup.find(">A step of 0.62 in saves per match "
                                  "halfway through your 120 matches shows "
                                  "half the time.</p>"),
            std::string::npos);
}

// A changed stat's two levels meet at its change (match 61 of 120: halfway
// across the plot, x 182), dated above it; any other stat has its mean
// dashed instead.
TEST(TrendsSection, DrawsLevelLinesOnlyForAChangedStat) {
  const struct {
    StatTrend trend;
    bool levels;
  } cases[] = {{statOf("saves", true), true},
               {statOf("saves", false), false},
               {statOf("saves", false, false), false}};
  for (const auto& [trend, levels] : cases) {
    const std::vector<Chart> charts =
        chartsIn(trendsSection(playlistOf(11, "Doubles", {trend})));
    ASSERT_EQ(charts.size(), 1u);
    const std::string& chart = charts[0].markup;
    SCOPED_TRACE(chart);
    EXPECT_EQ(chart.find("class=\"levels\" d=\"M52.0 ") != std::string::npos,
              levels);
    EXPECT_EQ(chart.find("H182.0V") != std::string::npos, levels);
    // The change's date above it: the time of match 61.
    EXPECT_EQ(chart.find("x=\"182.0\" y=\"14.0\" text-anchor=\"middle\"" +
                         attr("fill", palette::kInk) + ">2026-03-21</text>") !=
                  std::string::npos,
              levels);
    EXPECT_EQ(std::regex_search(
                  chart, std::regex("class=\"mean\"[^>]*stroke-dasharray")),
              !levels);
    EXPECT_NE(chart.find("data-changed=\"" +
                         std::string(levels ? "true" : "false") + "\""),
              std::string::npos);
  }
}

// The scale takes in a change's levels too, though every block's range
// lies between them (blocks at 1.2–1.8, levels at 1 and 2): the levels are
// the plot's bottom (y 116) and top (y 20).
TEST(TrendsSection, KeepsEachLevelWithinTheChart) {
  const std::vector<Chart> charts = chartsIn(
      trendsSection(playlistOf(11, "Doubles", {statOf("saves", true)})));
  ASSERT_EQ(charts.size(), 1u);
  EXPECT_NE(charts[0].markup.find(
                "class=\"levels\" d=\"M52.0 116.0H182.0V20.0H312.0\""),
            std::string::npos)
      << charts[0].markup;
}

// Blocks of 1.23 to 1.87 and no test: the scale is ruled at steps of 0.2
// from 1.20 to 2.00, never at the blocks' own odd ends.
TEST(TrendsSection, RulesTheScaleAtRoundValues) {
  StatTrend trend = statOf("goals", false, false);
  for (TrendBlock& block : trend.blocks) {
    block.low = 1.23;
    block.high = 1.87;
  }
  const std::vector<Chart> charts =
      chartsIn(trendsSection(playlistOf(11, "Doubles", {trend})));
  ASSERT_EQ(charts.size(), 1u);
  // The scale's figures end at x 48, left of the plot.
  const std::string& chart = charts[0].markup;
  const std::regex figure(
      R"re(<text x="48.0" y="[^"]*" text-anchor="end">([^<]*)<)re");
  std::vector<std::string> shown;
  for (auto it = std::sregex_iterator(chart.begin(), chart.end(), figure);
       it != std::sregex_iterator(); ++it) {
    shown.push_back((*it)[1]);
  }
  EXPECT_EQ(shown,
            (std::vector<std::string>{"1.20", "1.40", "1.60", "1.80", "2.00"}))
      << chart;
}

// Under each chart its blocks in words, by the matches each holds, for a
// reader who cannot hold a pointer over a block.
TEST(TrendsSection, ListsEachBlocksFiguresUnderItsChart) {
  const StatTrend trend = statOf("saves", true);
  const std::vector<Chart> charts =
      chartsIn(trendsSection(playlistOf(11, "Doubles", {trend})));
  ASSERT_EQ(charts.size(), 1u);
  const std::string& chart = charts[0].markup;
  const std::size_t numbers = chart.find("<details class=\"numbers\">");
  ASSERT_NE(numbers, std::string::npos) << chart;
  ASSERT_EQ(trend.blocks.size(), 4u);
  for (std::size_t i = 0; i < trend.blocks.size(); ++i) {
    const std::string row =
        "<tr><td>" + std::to_string(30 * i + 1) + "–" +
        std::to_string(30 * i + 30) + "</td><td>" +
        escapeMarkup(trendBlockText("saves", trend.blocks[i])) + "</td></tr>";
    EXPECT_NE(chart.find(row, numbers), std::string::npos) << row;
  }
}

// A screen reader hears the stat's title and what its chart shows: the
// sentence of a change, the mean of any other stat.
TEST(TrendsSection, NamesEachChartAndWhatItShows) {
  for (const bool changed : {true, false}) {
    const StatTrend trend = statOf("saves", changed);
    const std::vector<Chart> charts =
        chartsIn(trendsSection(playlistOf(11, "Doubles", {trend})));
    ASSERT_EQ(charts.size(), 1u);
    EXPECT_NE(charts[0].markup.find("role=\"img\">\n<title>Saves per "
                                    "match</title>\n<desc>" +
                                    escapeMarkup(trendChartText(trend, 120)) +
                                    "</desc>"),
              std::string::npos)
        << charts[0].markup;
  }
  EXPECT_NE(trendChartText(statOf("saves", true), 120).find("rose"),
            std::string::npos);
  EXPECT_NE(trendChartText(statOf("saves", false), 120).find("1.50"),
            std::string::npos);
}

// Each change names its playlist with a link to that playlist's view, under
// the key the views' script keeps in the address.
TEST(AllTrendsSection, LinksEachChangeToItsPlaylistsView) {
  Summary summary;
  summary.trends = {playlistOf(11, "Ranked <Doubles>",
                               {statOf("win", true), statOf("saves", true)}),
                    playlistOf(10, "Ranked Duel", {statOf("win", false)})};
  const std::string section = allTrendsSection(summary, "my log/é.csv");
  const std::string link =
      "<a href=\"#my%20log%2F%C3%A9.csv/11\">Ranked &lt;Doubles&gt;</a>: ";
  EXPECT_EQ(reporttest::count(section, link), 2u) << section;
  for (const StatTrend& trend : summary.trends[0].stats) {
    EXPECT_NE(section.find(link + escapeMarkup(trendSentence(trend, 120))),
              std::string::npos);
  }
  EXPECT_EQ(section.find("/10\""), std::string::npos);  // no change there
  EXPECT_EQ(section.find(std::string(kNoTrendChangeInAny)), std::string::npos);
  EXPECT_EQ(section.find("<figure"), std::string::npos);
}

TEST(AllTrendsSection, SaysOnceWhenNoPlaylistChangedAndNamesTheTooFew) {
  Summary summary;
  for (const auto& [id, name, matches] :
       {std::tuple{13, "Ranked Standard", std::uint64_t{120}},
        {11, "Ranked Doubles", 120},
        {10, "Ranked Duel", 99},
        {6, "Casual", 4}}) {
    summary.playlists.push_back({id, name, true, {}});
    summary.playlists.back().figures.matches = matches;
  }
  summary.trends = {playlistOf(13, "Ranked Standard", {statOf("win", false)}),
                    playlistOf(11, "Ranked Doubles", {statOf("win", false)})};
  const std::string section = allTrendsSection(summary, "1");
  EXPECT_EQ(reporttest::count(section,
                              "<p class=\"trend\">No stat of any "
                              "playlist changed clearly enough to "
                              "tell from chance.</p>"),
            1u)
      << section;
  EXPECT_EQ(reporttest::count(section, std::string(kLatestMatchesInRecentForm)),
            1u);
  EXPECT_EQ(reporttest::count(section, std::string(kTooFewForTrends) +
                                           "Ranked Duel; Casual.</p>"),
            1u);
  EXPECT_EQ(section.find("<a "), std::string::npos);
  // With none of them at 100 matches, nothing is said of changes.
  summary.trends.clear();
  const std::string tooFew = allTrendsSection(summary, "1");
  EXPECT_EQ(tooFew.find(std::string(kNoTrendChangeInAny)), std::string::npos);
  EXPECT_EQ(tooFew.find(std::string(kLatestMatchesInRecentForm)),
            std::string::npos);
  EXPECT_NE(tooFew.find(std::string(kTooFewForTrends)), std::string::npos);
}

// A playlist's matches, four an evening ten minutes apart from 2026-03-01
// 20:00 on (`minute` later, so playlists take turns): a win every other
// match and saves that step from 0 to 3 halfway, a change no test can miss.
std::string rowsOf(const std::string& playlist, int matches, int minute) {
  std::string rows;
  for (int i = 0; i < matches; ++i) {
    const LocalTime time = day(i / 4) + std::chrono::minutes{10 * (i % 4)} +
                           std::chrono::minutes{minute};
    rows += "0,0,1,1000,0," + playlist + ",1," +
            std::to_string(i < matches / 2 ? 0 : 3) + ",100,1," +
            formatDateTime(time) + "," + std::to_string(i % 2) + "\r\n";
  }
  return rows;
}

// The page written for these logs with these options.
std::string pageOf(const std::string& log,
                   std::vector<std::string> options = {}) {
  testsupport::writeFileBytes("log.csv", reporttest::kHeader + log);
  options.insert(options.end(), {"--html", "page.html", "log.csv"});
  const reporttest::Outcome outcome = reporttest::report(options);
  EXPECT_EQ(outcome.code, 0) << outcome.err;
  return testsupport::readFileBytes("page.html");
}

// Each view's panel by its data-view: from its opening to the next one's,
// or to the page's end.
std::map<std::string, std::string> panelsOf(const std::string& page) {
  const std::string open = "<div class=\"view\"";
  const std::string name = "data-view=\"";
  std::map<std::string, std::string> panels;
  for (auto at = page.find(open); at != std::string::npos;) {
    const std::size_t next = page.find(open, at + 1);
    const std::size_t view = page.find(name, at) + name.size();
    panels[page.substr(view, page.find('"', view) - view)] =
        page.substr(at, std::min(next, page.find("</main>")) - at);
    at = next;
  }
  return panels;
}

constexpr const char* kTrends = "data-field=\"trends\"";

// A page of one playlist, or of one asked for, has the playlist's Trends
// from 100 matches on, and below that the text's line naming it.
TEST(TrendsOnThePage, ShowFromOneHundredMatchesOfAPlaylist) {
  const struct {
    int matches;
    std::vector<std::string> options;
    bool shown;
  } cases[] = {{99, {}, false},
               {100, {}, true},
               {99, {"--playlist", "11"}, false},
               {100, {"--playlist", "11"}, true}};
  for (const auto& [matches, options, shown] : cases) {
    SCOPED_TRACE(std::to_string(matches) + (options.empty() ? "" : " alone"));
    testsupport::TempWorkdir dir;
    const std::string page =
        pageOf(rowsOf("Ranked Doubles,11", matches, 0) +
                   (options.empty() ? "" : rowsOf("Ranked Duel,10", 150, 5)),
               options);
    EXPECT_EQ(page.find("class=\"views\""), std::string::npos);
    EXPECT_EQ(reporttest::count(page, kTrends), 1u);
    EXPECT_EQ(reporttest::count(
                  page, std::string(kTooFewForTrends) + "Ranked Doubles.</p>"),
              shown ? 0u : 1u);
    EXPECT_EQ(page.find("<figure class=\"trend\" data-stat=\"saves\" "
                        "data-changed=\"true\"") != std::string::npos,
              shown);
  }
}

// Each playlist's view has its own section, the all-playlists view the
// links to them and the line naming the playlists with too few matches.
TEST(TrendsOnThePage, EachViewHasItsOwnTrends) {
  testsupport::TempWorkdir dir;
  const std::string page = pageOf(rowsOf("Ranked Doubles,11", 120, 0) +
                                  rowsOf("Ranked Duel,10", 40, 5));
  const std::size_t keyAt = page.find("data-key=\"");
  ASSERT_NE(keyAt, std::string::npos);
  const std::size_t keyStart = keyAt + 10;
  const std::string key =
      page.substr(keyStart, page.find('"', keyStart) - keyStart);
  std::map<std::string, std::string> panels = panelsOf(page);
  ASSERT_EQ(panels.size(), 3u);
  const std::string& all = panels["all"];
  EXPECT_NE(all.find("<a href=\"#" + key +
                     "/11\">Ranked Doubles</a>: Saves per match rose"),
            std::string::npos)
      << all;
  EXPECT_NE(all.find(std::string(kTooFewForTrends) + "Ranked Duel."),
            std::string::npos);
  EXPECT_EQ(all.find("<figure class=\"trend\""), std::string::npos);
  const std::vector<Chart> doubles = chartsIn(panels["11"]);
  ASSERT_EQ(doubles.size(), kTrendStatCount);
  EXPECT_EQ(doubles.front().stat, "saves");
  // After the insights, before the recent sessions.
  EXPECT_LT(panels["11"].find("data-field=\"insights\""),
            panels["11"].find(kTrends));
  EXPECT_LT(panels["11"].find(kTrends),
            panels["11"].find("<h3>Recent sessions"));
  EXPECT_EQ(panels["10"].find(kTrends), std::string::npos);
}

// A long history of four playlists keeps the page within its budget with
// every view's trends drawn: 20 blocks of 8 stats in each of four views.
TEST(TrendsOnThePage,
     FortyThousandMatchesOfFourPlaylistsStayUnderTwoMegabytes) {
  testsupport::TempWorkdir dir;
  const char* playlists[] = {"Ranked Doubles,11", "Ranked Standard,13",
                             "Ranked Duel,10", "Casual,6"};
  std::string log;
  for (int i = 0; i < 4; ++i) log += rowsOf(playlists[i], 10000, i);
  const std::string page = pageOf(log);
  EXPECT_EQ(reporttest::count(page, "<figure class=\"trend\""),
            4 * kTrendStatCount);
  EXPECT_EQ(reporttest::count(page, "<circle"), 4 * kTrendStatCount * 20);
  EXPECT_LE(page.size(), 2u * 1000 * 1000);
}

}  // namespace
