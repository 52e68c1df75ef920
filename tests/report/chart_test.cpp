// The rating chart's SVG: what is drawn, what is not, where sessions are
// marked, and that odd titles and long logs cannot break it. How it looks is
// browser_test's part.
#include "outputs/chart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "figures/summary.h"
#include "outputs/palette.h"
#include "report_test_util.h"
#include "support.h"

namespace {

using namespace vantrelo::report;

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos;
       at = text.find(what, at + what.size())) {
    ++n;
  }
  return n;
}

std::string chartOf(const std::string& bytes) {
  testsupport::TempWorkdir dir;
  const reporttest::Read read = reporttest::readLogs({bytes});
  return ratingChartSvg(read.report.summary, "Rating");
}

// The x of each "M x y" or "L x y" of the first path with the class.
std::vector<double> pathXs(const std::string& svg, const std::string& cls) {
  const std::size_t at = svg.find("class=\"" + cls + "\" d=\"");
  std::vector<double> xs;
  if (at == std::string::npos) return xs;
  const std::size_t from = svg.find("d=\"", at) + 3;
  const std::string d = svg.substr(from, svg.find('"', from) - from);
  for (std::size_t i = 0; i < d.size(); ++i) {
    if (d[i] == 'M' || d[i] == 'L') xs.push_back(std::stod(d.substr(i + 1)));
  }
  return xs;
}

TEST(Chart, OneLinePerRankedPlaylistWithARating) {
  const std::string svg = chartOf(reporttest::sampleLog());
  EXPECT_EQ(svg.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\"", 0), 0u);
  EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
  // Three ranked playlists; Casual Standard is not drawn.
  EXPECT_EQ(count(svg, "stroke-width=\"2.5\""), 3u);
  EXPECT_NE(svg.find("Ranked Doubles"), std::string::npos);
  EXPECT_NE(svg.find("Ranked Standard"), std::string::npos);
  EXPECT_NE(svg.find("Ranked Duel"), std::string::npos);
  EXPECT_EQ(svg.find("Casual"), std::string::npos);
  for (const std::string_view colour :
       {palette::kSeries[0], palette::kSeries[1], palette::kSeries[2]}) {
    EXPECT_NE(svg.find("fill=\"" + std::string(colour)), std::string::npos);
  }
  EXPECT_EQ(svg.find("\"" + std::string(palette::kSeries[3])),
            std::string::npos);
  // Axes with titles, dates under the x axis.
  EXPECT_NE(svg.find("Rating (MMR)"), std::string::npos);
  EXPECT_NE(svg.find("matches in the order played"), std::string::npos);
  EXPECT_NE(svg.find(">2024-03-"), std::string::npos);
}

TEST(Chart, TitlesAreEscaped) {
  const std::string svg = chartOf(
      std::string(reporttest::kHeader) +
      "0,0,1,1000,0,<Cup> & \"Co\",40,1,0,100,1,2024-03-01 19:00:00,1\r\n");
  EXPECT_NE(svg.find("&lt;Cup&gt; &amp; &quot;Co&quot;"), std::string::npos);
  EXPECT_EQ(svg.find("<Cup>"), std::string::npos);
}

TEST(Chart, NothingToDrawSaysSo) {
  const std::string svg =
      chartOf(std::string(reporttest::kHeader) +
              "0,0,1,1000,0,Casual,6,0,0,100,1,2024-03-01 19:00:00,1\r\n"
              "0,0,1,-2147483648,0,Ranked Doubles,11,1,0,100,1,2024-03-01 "
              "19:10:00,1\r\n");
  EXPECT_NE(svg.find("No ranked match with a rating to chart"),
            std::string::npos);
  EXPECT_EQ(svg.find("stroke-width=\"2.5\""), std::string::npos);
}

TEST(Chart, MatchesAreEvenlySpacedAndSessionsMarked) {
  // Two evenings a week apart: three matches, then two. Each match takes the
  // same width whatever the time between; one dashed line at the break.
  const std::string svg =
      chartOf(std::string(reporttest::kHeader) +
              "0,0,1,1000,0,D,11,1,0,100,1,2024-03-01 19:00:00,1\r\n"
              "0,0,1,1010,0,D,11,1,0,100,1,2024-03-01 19:10:00,1\r\n"
              "0,0,1,1020,0,D,11,1,0,100,1,2024-03-01 19:20:00,1\r\n"
              "0,0,1,1011,0,D,11,1,0,100,1,2024-03-08 19:00:00,0\r\n"
              "0,0,1,1002,0,D,11,1,0,100,1,2024-03-08 21:00:00,0\r\n");
  const std::vector<double> xs = pathXs(svg, "series");
  ASSERT_EQ(xs.size(), 5u);
  for (std::size_t i = 2; i < xs.size(); ++i) {
    EXPECT_NEAR(xs[i] - xs[i - 1], xs[1] - xs[0], 0.11) << i;
  }
  // Two sessions: the second starts at the fourth match (the 2-hour gap
  // on the 8th is one too, at the default of an hour).
  const std::vector<double> breaks = pathXs(svg, "sessions");
  ASSERT_EQ(breaks.size(), 2u);
  EXPECT_NEAR(breaks[0], (xs[2] + xs[3]) / 2, 0.11);
  EXPECT_NEAR(breaks[1], (xs[3] + xs[4]) / 2, 0.11);
  EXPECT_NE(svg.find(">2024-03-01<"), std::string::npos);
  EXPECT_NE(svg.find(">2024-03-08<"), std::string::npos);
}

TEST(Chart, MatchesThatShareOneTimestampSpreadOut) {
  std::string bytes = reporttest::kHeader;
  for (int i = 0; i < 9; ++i) {
    bytes += "0,0,1," + std::to_string(1000 + i * (i % 2 == 0 ? 3 : -2)) +
             ",0,D,11,1,0,100,1,2026-12-15 13:23:07,1\r\n";
  }
  const std::string svg = chartOf(bytes);
  const std::vector<double> xs = pathXs(svg, "series");
  ASSERT_EQ(xs.size(), 9u);
  EXPECT_GT(xs.back() - xs.front(), 700);  // across the plot, not a tick
  EXPECT_TRUE(pathXs(svg, "sessions").empty());
  EXPECT_EQ(svg.find("nan"), std::string::npos);
}

TEST(Chart, ALongLogIsThinnedToWhatThePlotCanShow) {
  std::string bytes = reporttest::kHeader;
  for (int i = 0; i < 50000; ++i) {
    const int minute = i * 10;
    char time[32];
    std::snprintf(time, sizeof time, "2024-%02d-%02d %02d:%02d:00",
                  1 + minute / (60 * 24 * 28) % 12, 1 + minute / (60 * 24) % 28,
                  minute / 60 % 24, minute % 60);
    bytes += "0,0,1," + std::to_string(1000 + (i * 7919) % 200) +
             ",0,Ranked Doubles,11,1,0,100,1," + time + ",1\r\n";
  }
  const std::string svg = chartOf(bytes);
  const std::size_t points = pathXs(svg, "series").size();
  EXPECT_LT(points, 4000u);
  EXPECT_GT(points, 500u);
  EXPECT_LT(svg.size(), 200000u);
}

}  // namespace
