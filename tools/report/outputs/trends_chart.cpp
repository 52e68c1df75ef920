// The trend charts drawn by hand, as the insight bars are: the matches in
// order run left to right, so a change at match k sits where its levels
// meet, and each block sits over the matches it holds.
#include "outputs/trends_chart.h"

#include <algorithm>
#include <cmath>

#include "outputs/markup.h"
#include "outputs/palette.h"
#include "outputs/trend_words.h"
#include "read/log_time.h"
#include "text/numbers.h"

namespace vantrelo::report {

namespace {

constexpr double kWidth = 320;
constexpr double kLeft = 52;  // the scale's figures end here
constexpr double kRight = 312;
constexpr double kTop = 20;  // room above for the date of a change
constexpr double kBottom = 116;
constexpr double kHeight = 136;

// The values the chart's height spans, and where the matches' order runs.
struct Frame {
  double low = 0;
  double high = 1;
  double matches = 1;
  double step = 1;  // between the scale's rules

  double x(double match) const {
    return kLeft + match / matches * (kRight - kLeft);
  }
  double y(double value) const {
    return kBottom - (value - low) / (high - low) * (kBottom - kTop);
  }
};

// 1, 2 or 5 times a power of ten: a step that cuts `span` into four or
// fewer parts.
double roundStep(double span) {
  const double least = span / 4;
  const double power = std::pow(10.0, std::floor(std::log10(least)));
  for (const double times : {1.0, 2.0, 5.0}) {
    if (times * power >= least) return times * power;
  }
  return 10 * power;
}

// Every range and level drawn fits; a rate stays within 0 and 100%, and a
// stat that never varies gets a span of its own around its one value. The
// scale's ends are whole steps, so every rule sits at a round value.
Frame frameOf(const StatTrend& trend, std::uint64_t matches) {
  Frame frame{trendMean(trend), trendMean(trend), static_cast<double>(matches)};
  for (const TrendBlock& block : trend.blocks) {
    frame.low = std::min(frame.low, block.low);
    frame.high = std::max(frame.high, block.high);
  }
  if (trend.changed()) {
    for (const TrendLevel& level : {trend.test->before, trend.test->after}) {
      frame.low = std::min(frame.low, level.mean);
      frame.high = std::max(frame.high, level.mean);
    }
  }
  const bool rate = trendIsRate(trend.key);
  if (frame.high - frame.low < 1e-9) {
    frame.low -= rate ? 0.05 : 0.5;
    frame.high += rate ? 0.05 : 0.5;
  }
  frame.step = roundStep(frame.high - frame.low);
  // Within a rounding error of a step is on it.
  frame.low = std::floor(frame.low / frame.step + 1e-9) * frame.step;
  frame.high = std::ceil(frame.high / frame.step - 1e-9) * frame.step;
  if (rate) {
    frame.low = std::max(frame.low, 0.0);
    frame.high = std::min(frame.high, 1.0);
  }
  return frame;
}

std::string label(double x, double y, std::string_view anchor,
                  const std::string& text) {
  return "<text" + attr("x", x) + attr("y", y) + attr("text-anchor", anchor) +
         ">" + escapeMarkup(text) + "</text>";
}

// A rule at each step with its value, and the dates of the first and last
// matches that have one.
std::string axes(const StatTrend& trend, const Frame& frame) {
  std::string svg = "<g" + attr("fill", palette::kMuted) + ">";
  const auto rules =
      static_cast<int>(std::lround((frame.high - frame.low) / frame.step));
  for (int i = 0; i <= rules; ++i) {
    const double value = frame.low + static_cast<double>(i) * frame.step;
    const double y = frame.y(value);
    svg += "<path" +
           attr("d", "M" + fixed(kLeft, 1) + " " + fixed(y, 1) + "H" +
                         fixed(kRight, 1)) +
           attr("stroke", palette::kGrid) + "/>" +
           label(kLeft - 4, y + 4, "end", trendValueText(trend.key, value));
  }
  const auto first = std::ranges::find_if(
      trend.blocks, [](const TrendBlock& b) { return b.first.has_value(); });
  const auto last = std::ranges::find_if(
      trend.blocks.rbegin(), trend.blocks.rend(),
      [](const TrendBlock& b) { return b.last.has_value(); });
  if (first != trend.blocks.end()) {
    svg += label(kLeft, kHeight - 4, "start", formatDate(*first->first)) +
           label(kRight, kHeight - 4, "end", formatDate(*last->last));
  }
  return svg + "</g>\n";
}

// Each block's mean as a dot on its range, with its dates and figures for
// a pointer held over it.
std::string blocks(const StatTrend& trend, const Frame& frame) {
  std::string svg = "<g class=\"blocks\"" + attr("stroke", palette::kBar) +
                    attr("fill", palette::kBar) + " stroke-width=\"1.5\">";
  std::size_t before = 0;
  for (const TrendBlock& block : trend.blocks) {
    const double x = frame.x(static_cast<double>(before) +
                             static_cast<double>(block.matches) / 2);
    before += block.matches;
    svg += "<g><title>" + escapeMarkup(trendBlockText(trend.key, block)) +
           "</title><path" +
           attr("d", "M" + fixed(x, 1) + " " + fixed(frame.y(block.low), 1) +
                         "V" + fixed(frame.y(block.high), 1)) +
           "/><circle" + attr("cx", x) + attr("cy", frame.y(block.mean)) +
           " r=\"2.5\"/></g>";
  }
  return svg + "</g>\n";
}

// A changed stat's two levels meeting at its change, dated above it when
// its match has a time, or the one mean dashed.
std::string levels(const StatTrend& trend, const Frame& frame) {
  const std::string line = attr("stroke", palette::kInk) + " fill=\"none\"";
  if (!trend.changed()) {
    const double y = frame.y(trendMean(trend));
    return "<path class=\"mean\"" +
           attr("d", "M" + fixed(kLeft, 1) + " " + fixed(y, 1) + "H" +
                         fixed(kRight, 1)) +
           line + " stroke-width=\"1.5\" stroke-dasharray=\"4 3\"/>\n";
  }
  const TrendTest& test = *trend.test;
  const double split = frame.x(static_cast<double>(test.split.match - 1));
  std::string date;
  if (test.split.time) {
    // Kept whole within the chart, however near an end the change is.
    const double x = std::clamp(split, kLeft + 32, kRight - 32);
    date = "<text class=\"change\"" + attr("x", x) + attr("y", kTop - 6) +
           " text-anchor=\"middle\"" + attr("fill", palette::kInk) + ">" +
           formatDate(*test.split.time) + "</text>\n";
  }
  return date + "<path class=\"levels\"" +
         attr("d", "M" + fixed(kLeft, 1) + " " +
                       fixed(frame.y(test.before.mean), 1) + "H" +
                       fixed(split, 1) + "V" +
                       fixed(frame.y(test.after.mean), 1) + "H" +
                       fixed(kRight, 1)) +
         line + " stroke-width=\"2\"/>\n";
}

}  // namespace

std::string trendChartSvg(const StatTrend& trend, std::uint64_t matches) {
  const Frame frame = frameOf(trend, matches);
  return "<svg xmlns=\"http://www.w3.org/2000/svg\"" +
         attr("viewBox", "0 0 " + fixed(kWidth, 0) + " " + fixed(kHeight, 0)) +
         " font-family=\"sans-serif\" font-size=\"12\" role=\"img\">\n<title>" +
         escapeMarkup(trendTitle(trend.key)) + "</title>\n<desc>" +
         escapeMarkup(trendChartText(trend, matches)) + "</desc>\n" +
         axes(trend, frame) + blocks(trend, frame) + levels(trend, frame) +
         "</svg>\n";
}

}  // namespace vantrelo::report
