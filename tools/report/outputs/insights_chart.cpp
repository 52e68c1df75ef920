// The bars drawn by hand: one row per group with its win rate and matches,
// a scale from 0 to 100% below, and a dashed line at the overall win rate.
#include "outputs/insights_chart.h"

#include "outputs/format.h"
#include "outputs/markup.h"
#include "outputs/palette.h"

namespace vantrelo::report {

namespace {

// Narrow enough that on a phone its 14 units of text stay 12 pixels or
// more; the figures ("100% of 1234") fit right of the plot.
constexpr double kWidth = 380;
constexpr double kLabelEnd = 108;  // labels end here, right-aligned
constexpr double kPlotLeft = 114;
constexpr double kPlotRight = 272;
constexpr double kRow = 26;
constexpr double kTop = 8;

double xOf(double rate) { return kPlotLeft + rate * (kPlotRight - kPlotLeft); }

// An empty group has no rate to draw: a dash where its figures would be.
std::string groupRow(const InsightGroup& g, double y) {
  const bool small = g.tooSmallToWeigh();
  const std::string_view colour = small ? palette::kSmallBar : palette::kBar;
  const std::string_view ink = small ? palette::kSmallInk : palette::kInk;
  const double middle = y + kRow / 2;
  std::string svg = "<g class=\"group" + std::string(small ? " small" : "") +
                    "\"" + attr("data-group", g.label) + ">";
  svg += "<text" + attr("x", kLabelEnd) + attr("y", middle + 4) +
         " text-anchor=\"end\"" + attr("fill", ink) + ">" +
         escapeMarkup(g.label) + "</text>";
  const std::string figures =
      g.matches == 0
          ? "–"
          : percent(g.wins, g.matches) + "% of " + std::to_string(g.matches);
  svg += "<text" + attr("x", kPlotRight + 8) + attr("y", middle + 4) +
         attr("fill", ink) + ">" + figures + "</text>";
  if (g.matches == 0) return svg + "</g>\n";
  svg += "<rect" + attr("x", kPlotLeft) + attr("y", y + 5) +
         attr("width", xOf(g.rate) - kPlotLeft) + attr("height", kRow - 10) +
         attr("fill", colour) + "/>";
  // The whisker: the 95% range, with short ends.
  const double low = xOf(g.interval.low);
  const double high = xOf(g.interval.high);
  svg += "<path" +
         attr("d", "M" + fixed(low, 1) + " " + fixed(middle, 1) + "H" +
                       fixed(high, 1) + "M" + fixed(low, 1) + " " +
                       fixed(middle - 5, 1) + "v10M" + fixed(high, 1) + " " +
                       fixed(middle - 5, 1) + "v10") +
         attr("stroke", palette::kInk) +
         " stroke-width=\"1.2\" fill=\"none\"/>";
  return svg + "</g>\n";
}

}  // namespace

std::string insightChartSvg(const InsightTable& table, double overallRate) {
  const double plotBottom =
      kTop + kRow * static_cast<double>(table.groups.size());
  const double height = plotBottom + 24;
  std::string svg =
      "<svg xmlns=\"http://www.w3.org/2000/svg\"" +
      attr("viewBox", "0 0 " + fixed(kWidth, 0) + " " + fixed(height, 0)) +
      " font-family=\"sans-serif\" font-size=\"14\" "
      "role=\"img\">\n<title>" +
      escapeMarkup(table.title()) + "</title>\n";
  for (const double tick : {0.0, 0.5, 1.0}) {
    svg += "<line" + attr("x1", xOf(tick)) + attr("y1", kTop) +
           attr("x2", xOf(tick)) + attr("y2", plotBottom) +
           attr("stroke", palette::kGrid) + "/>\n<text" + attr("x", xOf(tick)) +
           attr("y", plotBottom + 16) + " text-anchor=\"middle\"" +
           attr("fill", palette::kMuted) + ">" + fixed(100 * tick, 0) +
           "%</text>\n";
  }
  for (std::size_t i = 0; i < table.groups.size(); ++i) {
    svg += groupRow(table.groups[i], kTop + kRow * static_cast<double>(i));
  }
  svg += "<line class=\"overall\"" + attr("x1", xOf(overallRate)) +
         attr("y1", kTop - 4) + attr("x2", xOf(overallRate)) +
         attr("y2", plotBottom + 2) + attr("stroke", palette::kInk) +
         " stroke-width=\"1.5\" "
         "stroke-dasharray=\"4 3\"/>\n";
  return svg + "</svg>\n";
}

}  // namespace vantrelo::report
