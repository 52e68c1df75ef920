// The rating chart's markup around the built-in browser files.
#include "outputs/rating_chart_html.h"

#include "outputs/chart.h"
#include "outputs/chart_data.h"
#include "outputs/markup.h"
#include "outputs/page_files.h"
#include "outputs/recent_words.h"

namespace vantrelo::report {

namespace {

// The notice as a comment: "--" would end it early.
std::string comment(std::string_view text) {
  std::string out = "<!--\n";
  for (const char c : text) {
    if (c == '-' && out.back() == '-') out += ' ';
    out += c;
  }
  return out + "\n-->\n";
}

// Where the chart would be drawn, in a browser with scripts off.
constexpr std::string_view kNeedsScripting =
    "<noscript><p class=\"files\">The rating chart needs scripting, which "
    "this browser has turned off; every table below still shows.</p>"
    "</noscript>\n";

// The buttons that zoom the chart to recent form's periods, or back to the
// whole history; the script keeps the player's choice in the address and
// marks the one shown as pressed.
// The range buttons: recent form's periods, each with the rule the chart's
// script counts it by, then the whole history.
std::string rangeButtons() {
  std::string out =
      "<div class=\"ranges\" role=\"group\" aria-label=\"Chart range\">";
  for (const RecentPeriodRule& rule : kRecentPeriods) {
    out +=
        "<button type=\"button\"" + attr("data-range", std::string(rule.key)) +
        (rule.days > 0 ? attr("data-days", std::to_string(rule.days))
                       : attr("data-matches", std::to_string(rule.matches))) +
        " aria-pressed=\"false\">" + recentPeriodLength(rule) + "</button>";
  }
  return out +
         "<button type=\"button\" data-range=\"all\" aria-pressed=\"true\">"
         "All</button></div>\n";
}

// What a figure with a chart holds before its readout.
std::string chartPlace() {
  return rangeButtons() + std::string(kNeedsScripting);
}

}  // namespace

void appendRatingChartFigure(std::string& page, const PlayerReport& player,
                             bool points, const TextSpill& spill) {
  page += "<h3>Rating by match</h3>\n<figure class=\"chart\"" +
          attr("data-chart", chartKey(player)) + ">\n";
  if (chartLines(player.summary).empty() || player.summary.ratings.empty()) {
    page += "<p class=\"files\">No ranked match with a rating to chart.</p>\n";
  } else {
    page += chartPlace();
  }
  if (points) {
    page += "<script type=\"application/json\" class=\"chart-data\">";
    appendChart(page, player, JsonText::kInScript, spill);
    page += "</script>\n";
  }
  page += "<p class=\"readout\"></p>\n</figure>\n";
}

std::string viewChartFigure(const PlayerReport& player, const ViewOf& view) {
  std::string out = "<h3>Rating by match</h3>\n<figure class=\"chart\"" +
                    attr("data-chart", chartKey(player)) +
                    attr("data-view", view.key.name()) + ">\n";
  out +=
      chartLines(*view.summary).empty()
          ? "<p class=\"files\">No ranked match with a rating to chart.</p>\n"
          : chartPlace();
  return out + "<p class=\"readout\"></p>\n</figure>\n";
}

std::string ratingChartStyles() {
  return styleElement(uplotStyle()) + styleElement(ratingChartStyle());
}

std::string ratingChartScripts() {
  return comment(uplotLicense()) + "<script>" + std::string(uplotScript()) +
         "</script>\n<script>" + std::string(ratingChartScript()) +
         "</script>\n";
}

}  // namespace vantrelo::report
