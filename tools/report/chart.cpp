// The rating chart drawn as SVG by hand: a rating scale with round ticks,
// matches in the order played along the bottom with each session's start
// marked and dated, a legend, and one thinned line per ranked playlist.
#include "chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <unordered_map>

#include "civil_time.h"
#include "text.h"

namespace vantrelo::report {

namespace {

constexpr double kWidth = kChartWidth;
constexpr double kHeight = kChartHeight;
// The plot runs from x = 78 to 932 and down to y = 418. The left margin holds the rating numbers
// and the turned axis title, the bottom one the session dates and the caption. The top edge is not
// fixed, as it depends on how many rows the legend takes.
constexpr double kLeft = 78;
constexpr double kRight = kWidth - 28;
constexpr double kBottom = kHeight - 62;
// What a character of the 12 px sans-serif text takes, about, for layout.
constexpr double kCharWidth = 7.0;

// One chart point without its playlist, which the Series holding it already stands for.
struct Point {
  std::uint32_t number;
  std::int32_t rating;
};

// What one line and its legend entry need. `range` comes from the summary rather than from
// `points`, and `dashed` tells apart two lines that share a colour.
struct Series {
  std::string name;
  std::string colour;
  bool dashed;
  std::vector<Point> points;
  RatingRange range;
};

// Coordinates with one decimal: a tenth of a pixel is fine enough to draw with and keeps long
// paths short.
std::string num(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

// At most a few points per pixel column: the first, lowest, highest and last
// of each, so a long log keeps its shape at a size a browser draws at once.
template <typename Column>
std::vector<Point> thin(const std::vector<Point>& points, std::size_t columns,
                        Column column) {
  // Four points may be kept per column, so a list of up to four times the columns would gain
  // little. With the chart's 854 columns that is 3416 points, returned untouched.
  if (points.size() <= 4 * columns) return points;
  std::vector<Point> out;
  std::size_t i = 0;
  while (i < points.size()) {
    // Works on runs of neighbouring points with the same column, so the points must come in order
    // of x. A column visited twice would simply be thinned twice.
    const long c = column(points[i]);
    std::size_t j = i;
    std::size_t low = i;
    std::size_t high = i;
    // The first pass compares the point with itself, so `j` moves at least one on and the outer
    // loop ends. On equal ratings the strict comparisons keep the earlier point.
    while (j < points.size() && column(points[j]) == c) {
      if (points[j].rating < points[low].rating) low = j;
      if (points[j].rating > points[high].rating) high = j;
      ++j;
    }
    // Sorting the indices restores the order of play, and unique drops a point that fills two
    // roles. A run from 4 to 9 with its lowest at 7 and highest at 5 keeps 4, 5, 7, 9; a run of
    // one keeps one.
    std::vector<std::size_t> keep = {i, low, high, j - 1};
    std::sort(keep.begin(), keep.end());
    keep.erase(std::unique(keep.begin(), keep.end()), keep.end());
    for (const std::size_t k : keep) out.push_back(points[k]);
    i = j;
  }
  return out;
}

// 1, 2 or 5 times a power of ten, so that about `count` steps span `range`.
double niceStep(double range, int count) {
  // The floor of 1 keeps the logarithm defined when the ratings are all equal, and keeps the ticks
  // whole numbers. For a range of 192 and a count of 5, raw is 38.4 and magnitude 10; 10 and 20
  // are too small, so the step is 50.
  const double raw = std::max(range / count, 1.0);
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  for (const double m : {1.0, 2.0, 5.0, 10.0}) {
    if (m * magnitude >= raw) return m * magnitude;
  }
  return 10 * magnitude;
}

}  // namespace

// `match.playlist` is an index into `playlists`. The point stores the playlist's id instead, which
// ratingChartSvg can look up in the summary without that table.
void addChartPoint(std::vector<ChartPoint>& points, std::uint32_t number,
                   const Match& match, const Playlists& playlists) {
  if (match.ranked && match.rating != kNoRating) {
    points.push_back({number, match.rating, playlists[match.playlist].id});
  }
}

// Sorts the points into one series per playlist, lays out the legend, then fixes the scales and
// draws back to front: grid, session lines, axes, rating lines, end labels. The scales need the
// ratings' bounds and the legend's height, so those steps cannot move below the drawing.
std::string ratingChartSvg(const std::vector<ChartPoint>& points,
                           const Summary& summary, const std::string& heading,
                           int y) {
  std::vector<Series> series;
  std::unordered_map<std::int32_t, std::size_t> seriesOf;
  for (const PlaylistSummary& playlist : summary.playlists) {
    // A playlist passed over here gets no entry in `seriesOf`, so points with its id are dropped
    // in the loop below and do not stretch the scale.
    if (!playlist.ranked || !playlist.figures.rating) continue;
    const std::size_t n = series.size();
    const std::size_t colours = std::size(kSeriesColours);
    // The index also picks the look: with six colours, the seventh series (n = 6) starts again at
    // the first colour, dashed.
    seriesOf[playlist.id] = n;
    series.push_back({playlist.name,
                      kSeriesColours[n % colours],
                      n >= colours,
                      {},
                      *playlist.figures.rating});
  }
  std::int32_t r0 = 0;
  std::int32_t r1 = 0;
  bool any = false;
  for (const ChartPoint& point : points) {
    const auto found = seriesOf.find(point.playlistId);
    if (found == seriesOf.end()) continue;
    series[found->second].points.push_back({point.number, point.rating});
    // The first charted point sets both bounds. Starting from the zeros instead would pull the
    // scale down to 0 and flatten the lines.
    r0 = any ? std::min(r0, point.rating) : point.rating;
    r1 = any ? std::max(r1, point.rating) : point.rating;
    any = true;
  }
  // Removing entries shifts the indices held in `seriesOf`, so this waits until the points are
  // handed out. Colours were fixed earlier and do not move up. Later code relies on a series
  // having at least one point.
  series.erase(std::remove_if(series.begin(), series.end(),
                              [](const Series& s) { return s.points.empty(); }),
               series.end());

  std::string svg =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" y=\"" + std::to_string(y) +
      "\" width=\"960\" height=\"480\" viewBox=\"0 0 960 480\" "
      "font-family=\"sans-serif\" font-size=\"12\" role=\"img\">\n";
  svg += "<title>" + escapeMarkup(heading) + "</title>\n";
  svg += "<rect width=\"960\" height=\"480\" fill=\"#ffffff\"/>\n";
  svg += "<text x=\"" + num(kLeft) +
         "\" y=\"32\" font-size=\"20\" font-weight=\"bold\" "
         "fill=\"#1a1a1a\">" +
         escapeMarkup(heading) + "</text>\n";

  // Legend: one row, wrapped when it does not fit.
  double x = kLeft;
  double legendY = 62;
  for (const Series& s : series) {
    // A rise gets its plus sign here; a fall brings its own minus, and no change reads "(0)".
    const std::string figures = std::to_string(s.range.last) + " (" +
                                (s.range.change() > 0 ? "+" : "") +
                                std::to_string(s.range.change()) + ")";
    // An estimate, since text cannot be measured here: 34 px for swatch and gaps, then about 7 px
    // a character.
    const double width =
        34 + kCharWidth *
                 static_cast<double>(textWidth(s.name) + textWidth(figures));
    // The test on x lets an entry too wide for a whole row stay at the row's start, instead of
    // leaving an empty row above it.
    if (x > kLeft && x + width > kRight) {
      x = kLeft;
      legendY += 20;
    }
    svg += "<rect x=\"" + num(x) + "\" y=\"" + num(legendY - 9) +
           "\" width=\"18\" height=\"10\" fill=\"" + s.colour + "\"/>\n";
    svg += "<text x=\"" + num(x + 24) + "\" y=\"" + num(legendY) +
           "\" fill=\"#1a1a1a\">" + escapeMarkup(s.name) +
           "<tspan dx=\"8\" fill=\"#555555\">" + figures + "</tspan></text>\n";
    x += width + 18;
  }
  const double top = legendY + 22;

  // Without points there are no rating bounds to build a scale from, so a framed note closes the
  // image and the rest is skipped.
  if (!any) {
    svg += "<rect x=\"" + num(kLeft) + "\" y=\"" + num(top) + "\" width=\"" +
           num(kRight - kLeft) + "\" height=\"" + num(kBottom - top) +
           "\" fill=\"none\" stroke=\"#999999\"/>\n";
    svg += "<text x=\"" + num((kLeft + kRight) / 2) + "\" y=\"" +
           num((top + kBottom) / 2) +
           "\" text-anchor=\"middle\" fill=\"#555555\">No ranked match with a "
           "rating to chart</text>\n</svg>\n";
    return svg;
  }

  // Every match takes the same width, whenever it was played, so an evening
  // is as wide as its matches and days off take no room.
  const double matches =
      static_cast<double>(std::max<std::uint64_t>(summary.overall.matches, 1));
  const auto px = [&](double number) {
    // The half puts a match in the middle of its slot. With 100 matches a slot is 8.54 px wide, so
    // match 0 sits at about 82.3. The divisor is at least 1, even for an empty summary.
    return kLeft + (number + 0.5) / matches * (kRight - kLeft);
  };
  // The quarter step of margin keeps the lines off the edges and the scale from having no height.
  // Ratings 812 to 1004 give step 50 and a scale from 750 to 1050; a single rating of 800 gives
  // step 1 and 799 to 801.
  const double yStep = niceStep(r1 - r0, 5);
  const double y0 = std::floor((r0 - yStep / 4) / yStep) * yStep;
  const double y1 = std::ceil((r1 + yStep / 4) / yStep) * yStep;
  const auto py = [&](double r) {
    // SVG counts y downwards, so a higher rating is subtracted from the bottom edge.
    return kBottom - (r - y0) / (y1 - y0) * (kBottom - top);
  };

  // The extra half step makes sure the top tick is drawn even if repeated adding leaves `r`
  // slightly above y1.
  for (double r = y0; r <= y1 + yStep / 2; r += yStep) {
    svg += "<line x1=\"" + num(kLeft) + "\" y1=\"" + num(py(r)) + "\" x2=\"" +
           num(kRight) + "\" y2=\"" + num(py(r)) + "\" stroke=\"#e4e4e4\"/>\n";
    svg += "<text x=\"" + num(kLeft - 8) + "\" y=\"" + num(py(r) + 4) +
           "\" text-anchor=\"end\" fill=\"#444444\">" +
           std::to_string(static_cast<long long>(r)) + "</text>\n";
  }
  // A dashed line where each session starts (one per pixel column at most),
  // dated below the axis where there is room for the date.
  double lastLine = -1;
  // Far enough to the left that the first date passes the spacing test.
  double lastLabel = -1000;
  std::string breaks;
  for (std::size_t i = 0; i < summary.sessions.size(); ++i) {
    const Session& session = summary.sessions[i];
    // Taking half off the match number gives the boundary before its slot, so the line falls
    // between two matches. The first session starts at the axis itself, which is why it gets a
    // date but no dashed line.
    const double at =
        i == 0 ? kLeft : px(static_cast<double>(session.firstMatch) - 0.5);
    if (i > 0 && std::round(at) != std::round(lastLine)) {
      breaks += "M" + num(at) + " " + num(top) + "V" + num(kBottom);
      lastLine = at;
    }
    // 84 px leave room for one date and a gap. A session without a known start still has its line
    // but no date, and does not use up the space.
    if (session.start != kNoTime && at - lastLabel >= 84) {
      // A date near the right edge ends at its line instead of starting.
      const bool end = at > kRight - 74;
      svg += "<text x=\"" + num(at) + "\" y=\"" + num(kBottom + 18) + "\"" +
             (end ? " text-anchor=\"end\"" : "") + " fill=\"#444444\">" +
             formatDate(session.start) + "</text>\n";
      lastLabel = at;
    }
  }
  if (!breaks.empty()) {
    svg += "<path class=\"sessions\" d=\"" + breaks +
           "\" fill=\"none\" stroke=\"#b0b0b0\" stroke-dasharray=\"3 3\"/>\n";
  }
  svg += "<path d=\"M" + num(kLeft) + " " + num(top) + "V" + num(kBottom) +
         "H" + num(kRight) + "\" fill=\"none\" stroke=\"#333333\"/>\n";
  svg += "<text transform=\"translate(20 " + num((top + kBottom) / 2) +
         ") rotate(-90)\" text-anchor=\"middle\" fill=\"#1a1a1a\">Rating "
         "(MMR)</text>\n";
  svg += "<text x=\"" + num((kLeft + kRight) / 2) + "\" y=\"" +
         num(kHeight - 14) + "\" text-anchor=\"middle\" fill=\"#1a1a1a\">" +
         std::to_string(summary.overall.matches) +
         " matches in the order played; a dashed line starts a session, "
         "dated below</text>\n";

  // The lines, then a label with the last rating at each line's end.
  struct EndLabel {
    double x, y;
    std::string text, colour;
  };
  std::vector<EndLabel> labels;
  const auto columns = static_cast<std::size_t>(kRight - kLeft);
  for (const Series& s : series) {
    // The column is the rounded pixel, using the same px as the drawing, so thinning follows what
    // ends up side by side on screen.
    const std::vector<Point> drawn = thin(
        s.points, columns, [&](Point p) { return std::lround(px(p.number)); });
    std::string path;
    for (const Point& p : drawn) {
      path += (path.empty() ? "M" : "L") + num(px(p.number)) + " " +
              num(py(p.rating));
    }
    svg += "<path class=\"series\" d=\"" + path + "\" fill=\"none\" stroke=\"" +
           s.colour +
           "\" stroke-width=\"2.5\" stroke-linejoin=\"round\" "
           "stroke-linecap=\"round\"" +
           (s.dashed ? " stroke-dasharray=\"8 4\"" : "") + "/>\n";
    // Dots mark single matches while there are at most 60; beyond that they would run together
    // over the line.
    if (s.points.size() <= 60) {
      for (const Point& p : s.points) {
        svg += "<circle cx=\"" + num(px(p.number)) + "\" cy=\"" +
               num(py(p.rating)) + "\" r=\"3\" fill=\"" + s.colour + "\"/>\n";
      }
    }
    const Point& last = s.points.back();
    svg += "<circle cx=\"" + num(px(last.number)) + "\" cy=\"" +
           num(py(last.rating)) + "\" r=\"4.5\" fill=\"" + s.colour +
           "\" stroke=\"#ffffff\" stroke-width=\"1.5\"/>\n";
    labels.push_back({px(last.number), py(last.rating),
                      std::to_string(last.rating), s.colour});
  }
  // Labels placed apart from each other, top to bottom.
  std::sort(labels.begin(), labels.end(),
            [](const EndLabel& a, const EndLabel& b) { return a.y < b.y; });
  // Starts well above the plot, so the first label keeps its own height.
  double below = top - 100;
  for (EndLabel& label : labels) {
    // Needs the labels sorted by y, since each is pushed only down, to 14 px below the one before.
    // Line ends at 200 and 205 get labels at 200 and 214.
    label.y = std::max(label.y, below + 14);
    below = label.y;
    const double width = kCharWidth * static_cast<double>(label.text.size());
    // A label that would pass x = 956 goes to the left of its point. Four digits take about 28 px,
    // so that happens once the point lies beyond 920.
    const bool left = label.x + 8 + width > kWidth - 4;
    svg += "<text x=\"" + num(left ? label.x - 8 : label.x + 8) + "\" y=\"" +
           num(label.y + 4) + "\"" + (left ? " text-anchor=\"end\"" : "") +
           " font-weight=\"bold\" fill=\"" + label.colour + "\">" + label.text +
           "</text>\n";
  }
  svg += "</svg>\n";
  return svg;
}

}  // namespace vantrelo::report
