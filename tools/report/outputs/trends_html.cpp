// The Trends sections as markup: the words from trend_words, the charts from
// trends_chart, and in the all-playlists view the links that open a
// playlist's view through the address, as the views' script reads it.
#include "outputs/trends_html.h"

#include <algorithm>
#include <vector>

#include "outputs/markup.h"
#include "outputs/trend_words.h"
#include "outputs/trends_chart.h"

namespace vantrelo::report {

namespace {

// The section's opening: a heading and an element the views' script can
// move focus to once a link has opened this view.
std::string opening() {
  return "<h3>Trends</h3>\n<section class=\"trends\" data-field=\"trends\" "
         "tabindex=\"-1\">\n";
}

std::string paragraph(std::string_view cls, const std::string& markup) {
  return "<p" + attr("class", cls) + ">" + markup + "</p>\n";
}

// A chart's blocks in words, for a keyboard or a touch screen, which
// cannot hold a pointer over a block to read its tooltip.
std::string numbersTable(const StatTrend& trend) {
  std::string out =
      "<details class=\"numbers\"><summary>Numbers</summary>\n<table>"
      "<thead><tr><th>Matches</th><th>When: per match (95% range)</th></tr>"
      "</thead><tbody>\n";
  std::uint64_t before = 0;
  for (const TrendBlock& block : trend.blocks) {
    out += "<tr><td>" + std::to_string(before + 1) + "–" +
           std::to_string(before + block.matches) + "</td><td>" +
           escapeMarkup(trendBlockText(trend.key, block)) + "</td></tr>\n";
    before += block.matches;
  }
  return out + "</tbody></table></details>\n";
}

std::string chartFigure(const StatTrend& trend, std::uint64_t matches) {
  return "<figure class=\"trend\"" + attr("data-stat", trend.key) +
         attr("data-changed", trend.changed() ? "true" : "false") +
         ">\n<figcaption>" + escapeMarkup(trendTitle(trend.key)) +
         "</figcaption>\n" + trendChartSvg(trend, matches) +
         (trend.test
              ? paragraph("note detectable",
                          escapeMarkup(trendDetectableSentence(trend, matches)))
              : std::string()) +
         numbersTable(trend) + "</figure>\n";
}

}  // namespace

std::string trendsSection(const PlaylistTrends& trends) {
  std::string out = opening();
  for (const std::string& sentence : trendSentences(trends)) {
    out += paragraph("trend", escapeMarkup(sentence));
  }
  out += paragraph("note", escapeMarkup(whatATrendMeans()));
  out += paragraph("note", escapeMarkup(kLatestMatchesInRecentForm));
  // A stable partition keeps the stats' own order on either side.
  std::vector<const StatTrend*> order;
  for (const StatTrend& trend : trends.stats) order.push_back(&trend);
  std::ranges::stable_partition(
      order, [](const StatTrend* trend) { return trend->changed(); });
  out += "<div class=\"trend-charts\">\n";
  for (const StatTrend* trend : order) {
    out += chartFigure(*trend, trends.matches);
  }
  return out + "</div>\n" +
         paragraph("note", escapeMarkup(kHowToReadTrendCharts)) +
         "</section>\n";
}

std::string tooFewTrendsSection(const Summary& summary) {
  const std::string tooFew = tooFewForTrends(summary);
  if (tooFew.empty()) return {};
  return opening() + paragraph("note too-few", escapeMarkup(tooFew)) +
         "</section>\n";
}

std::string allTrendsSection(const Summary& summary, std::string_view key) {
  const std::string tooFew = tooFewForTrends(summary);
  if (summary.trends.empty() && tooFew.empty()) return {};
  std::string out = opening();
  bool anyChange = false;
  for (const PlaylistTrends& trends : summary.trends) {
    const std::string link =
        "<a" +
        attr("href", viewHref(key, ViewKey::playlist(trends.playlistId))) +
        ">" + escapeMarkup(trends.name) + "</a>: ";
    for (const StatTrend& trend : trends.stats) {
      if (!trend.changed()) continue;
      anyChange = true;
      out += paragraph(
          "trend", link + escapeMarkup(trendSentence(trend, trends.matches)));
    }
  }
  if (!summary.trends.empty()) {
    if (!anyChange) {
      out += paragraph("trend", escapeMarkup(kNoTrendChangeInAny));
    }
    out += paragraph("note", escapeMarkup(whatATrendMeans()));
    out += paragraph("note", escapeMarkup(kLatestMatchesInRecentForm));
  }
  if (!tooFew.empty()) {
    out += paragraph("note too-few", escapeMarkup(tooFew));
  }
  return out + "</section>\n";
}

}  // namespace vantrelo::report
