// The rating chart drawn as SVG by hand: a rating scale with round ticks,
// matches in the order played along the bottom with each session's start
// marked and dated, a legend, and one thinned line per ranked playlist.
#include "outputs/chart.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>

#include "outputs/format.h"
#include "outputs/markup.h"
#include "outputs/palette.h"
#include "read/log_time.h"
#include "text/utf8.h"

namespace vantrelo::report {

namespace {

// Everything is placed in one chart's own pixels, where y grows downward. The plot runs from x 78
// to 932, 854 pixels wide, and its foot is at y 418.
constexpr int kWidth = 960;
constexpr int kHeight = 480;
// The left margin holds the rating figures and the turned axis title, the bottom one the session
// dates and the line of text under them.
constexpr double kLeft = 78;
constexpr double kRight = kWidth - 28;
constexpr double kBottom = kHeight - 62;
// What a character of the 12 px sans-serif text takes, about, for layout.
constexpr double kCharWidth = 7.0;

struct Point {
  std::uint32_t number;
  std::int32_t rating;
};

struct Series {
  std::string name;
  std::string colour;
  bool dashed;
  RatingRange range;
  std::vector<Point> points;
};

// Where things go: matches across, ratings up.
struct Scale {
  double top;
  // At least 1, as x() divides by it.
  double matches;
  // The ratings at the plot's foot and top, both multiples of `step`. They must differ, as y()
  // divides by their difference.
  double y0, y1, step;
  // Each match has an equal slot and is drawn in its middle: of 10 matches, number 0 lands at 78 +
  // 0.05 * 854 = 120.7. Passing a number less 0.5 gives the slot's left edge, which sessionMarks
  // uses.
  double x(double number) const {
    return kLeft + (number + 0.5) / matches * (kRight - kLeft);
  }
  // Subtracted from the foot because y grows downward: y0 lands on kBottom and y1 on `top`.
  double y(double rating) const {
    return kBottom - (rating - y0) / (y1 - y0) * (kBottom - top);
  }
};

// `content` goes in as it is, so that the legend can nest a <tspan>; a caller with free text must
// escape it first.
std::string text(double x, double y, const std::string& extra,
                 const std::string& content) {
  return "<text" + attr("x", x) + attr("y", y) + extra + ">" + content +
         "</text>\n";
}

// The ranked playlists with a rating, in the summary's order, and their
// points.
std::vector<Series> seriesOf(const Summary& summary) {
  std::vector<Series> series;
  // Playlist id to position in `series`; a position stays good while the vector grows, where a
  // pointer would not.
  std::map<std::int32_t, std::size_t> index;
  for (const ChartLine& line : chartLines(summary)) {
    index[line.playlist->id] = series.size();
    series.push_back({line.playlist->name,
                      std::string(line.colour),
                      line.dashed,
                      *line.playlist->figures.rating,
                      {}});
  }
  for (const auto& [id, points] : summary.ratings) {
    const auto found = index.find(id);
    // Rating points of a playlist that has no line are passed over.
    if (found == index.end()) continue;
    for (const RatingPoint& point : points) {
      series[found->second].points.push_back({point.number, point.rating});
    }
  }
  // Last, because erasing shifts the positions `index` holds. The drawing functions read the first
  // or last point of each series without checking, so none may be empty. Colours were given out
  // before this, so the series that stay keep theirs.
  std::erase_if(series, [](const Series& s) { return s.points.empty(); });
  return series;
}

// At most a few points per pixel column: the first, lowest, highest and last
// of each, so a long log keeps its shape at a size a browser draws at once.
std::vector<Point> thin(const std::vector<Point>& points, const Scale& scale) {
  const auto columns = static_cast<std::size_t>(kRight - kLeft);
  // With 854 columns, up to 3416 points are returned untouched.
  if (points.size() <= 4 * columns) return points;
  const auto column = [&](const Point& p) {
    return std::lround(scale.x(p.number));
  };
  std::vector<Point> out;
  // Each round takes one column's run of points, from i up to but not including j. This relies on
  // the points being in match order, so that a column's points are neighbours. j moves at least
  // one on, since point i is in its own column.
  for (std::size_t i = 0, j = 0; i < points.size(); i = j) {
    const long c = column(points[i]);
    std::size_t low = i;
    std::size_t high = i;
    for (j = i; j < points.size() && column(points[j]) == c; ++j) {
      if (points[j].rating < points[low].rating) low = j;
      if (points[j].rating > points[high].rating) high = j;
    }
    // Sorting the positions restores the order played, and unique drops a point kept for two
    // reasons. A run rated 500, 510, 505 gives positions 0, 0, 1, 2 and keeps 0, 1, 2; a run of
    // one point keeps one.
    std::vector<std::size_t> keep = {i, low, high, j - 1};
    std::sort(keep.begin(), keep.end());
    keep.erase(std::unique(keep.begin(), keep.end()), keep.end());
    for (const std::size_t k : keep) out.push_back(points[k]);
  }
  return out;
}

// 1, 2 or 5 times a power of ten, so that about `count` steps span `range`.
double niceStep(double range, int count) {
  // The floor of 1 keeps the step from going below one rating point, and keeps log10 away from
  // zero when all ratings are equal.
  const double raw = std::max(range / count, 1.0);
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  // A range of 237 in 5 steps gives raw 47.4 and magnitude 10; 10 and 20 are too small, so the
  // step is 50.
  for (const double m : {1.0, 2.0, 5.0, 10.0}) {
    if (m * magnitude >= raw) return m * magnitude;
  }
  return 10 * magnitude;
}

// Needs at least one series, as it starts from the first one's first point; ratingChartSvg returns
// before this when there is none.
Scale scaleOf(const Summary& summary, const std::vector<Series>& series,
              double top) {
  std::int32_t r0 = series[0].points[0].rating;
  std::int32_t r1 = r0;
  for (const Series& s : series) {
    for (const Point& p : s.points) {
      r0 = std::min(r0, p.rating);
      r1 = std::max(r1, p.rating);
    }
  }
  const double step = niceStep(r1 - r0, 5);
  // A quarter step of room is added at both ends before rounding outward, so no line touches the
  // plot's edge. Ratings 480 to 717 have step 50 and give 450 to 750. When all ratings are 600 the
  // step is 1 and the scale 599 to 601, so y() never divides by zero.
  return {
      top,
      static_cast<double>(std::max<std::uint64_t>(summary.overall.matches, 1)),
      std::floor((r0 - step / 4) / step) * step,
      std::ceil((r1 + step / 4) / step) * step, step};
}

// One row of swatches and names, wrapped when it does not fit; returns
// where the plot can start.
double legend(const std::vector<Series>& series, std::string& svg) {
  double x = kLeft;
  double y = 62;
  for (const Series& s : series) {
    const std::string figures = std::to_string(s.range.last) + " (" +
                                signedChange(s.range.change()) + ")";
    // The 34 covers the 24 pixels before the name and the 8 between name and figures, with a
    // little over.
    const double width =
        34 + kCharWidth *
                 static_cast<double>(textWidth(s.name) + textWidth(figures));
    // An entry too wide for a whole row stays on the row it starts, rather than leaving an empty
    // row above it.
    if (x > kLeft && x + width > kRight) {
      x = kLeft;
      y += 20;
    }
    svg += "<rect" + attr("x", x) + attr("y", y - 9) +
           " width=\"18\" height=\"10\"" + attr("fill", s.colour) + "/>\n";
    svg += text(x + 24, y, attr("fill", palette::kInk),
                escapeMarkup(s.name) + "<tspan dx=\"8\"" +
                    attr("fill", palette::kMuted) + ">" + figures + "</tspan>");
    x += width + 18;
  }
  // One row, or none, puts the plot's top at 84; each further row moves it down by 20 and makes
  // the plot that much lower.
  return y + 22;
}

std::string nothingToDraw(double top) {
  return "<rect" + attr("x", kLeft) + attr("y", top) +
         attr("width", kRight - kLeft) + attr("height", kBottom - top) +
         " fill=\"none\"" + attr("stroke", palette::kEmptyFrame) + "/>\n" +
         text((kLeft + kRight) / 2, (top + kBottom) / 2,
              " text-anchor=\"middle\"" + attr("fill", palette::kMuted),
              "No ranked match with a rating to chart");
}

// The rating scale's lines and figures, the axes and their titles.
std::string grid(const Scale& s) {
  std::string svg;
  // The half step of slack keeps the top line in however the additions round.
  for (double r = s.y0; r <= s.y1 + s.step / 2; r += s.step) {
    svg += "<line" + attr("x1", kLeft) + attr("y1", s.y(r)) +
           attr("x2", kRight) + attr("y2", s.y(r)) +
           attr("stroke", palette::kGrid) + "/>\n";
    svg += text(kLeft - 8, s.y(r) + 4,
                " text-anchor=\"end\"" + attr("fill", palette::kAxisText),
                std::to_string(static_cast<long long>(r)));
  }
  return svg;
}

std::string axes(const Scale& s, std::uint64_t matches) {
  // One open path, down the left side and along the foot; the top and right stay without a frame.
  const std::string frame = "M" + fixed(kLeft, 1) + " " + fixed(s.top, 1) +
                            "V" + fixed(kBottom, 1) + "H" + fixed(kRight, 1);
  return "<path" + attr("d", frame) + " fill=\"none\"" +
         attr("stroke", palette::kFrame) + "/>\n" +
         "<text transform=\"translate(20 " + fixed((s.top + kBottom) / 2, 1) +
         ") rotate(-90)\" text-anchor=\"middle\"" +
         attr("fill", palette::kInk) + ">Rating (MMR)</text>\n" +
         text((kLeft + kRight) / 2, kHeight - 14,
              " text-anchor=\"middle\"" + attr("fill", palette::kInk),
              std::to_string(matches) +
                  " matches in the order played; a dashed line starts a "
                  "session, dated below");
}

// A dashed line where each session starts (one per pixel column at most),
// dated below the axis where there is room for the date.
std::string sessionMarks(const Summary& summary, const Scale& s) {
  // Both starting values lie far enough left that the first line and the first date always pass
  // their tests.
  double lastLine = -1;
  double lastLabel = -1000;
  std::string breaks;
  std::string svg;
  for (std::size_t i = 0; i < summary.sessions.size(); ++i) {
    const Session& session = summary.sessions[i];
    // The first session starts at the axis itself, a later one at the left edge of its first
    // match's slot, halfway between two matches.
    const double at =
        i == 0 ? kLeft : s.x(static_cast<double>(session.firstMatch) - 0.5);
    // The first session gets no line, as the axis already stands there.
    if (i > 0 && std::round(at) != std::round(lastLine)) {
      breaks +=
          "M" + fixed(at, 1) + " " + fixed(s.top, 1) + "V" + fixed(kBottom, 1);
      lastLine = at;
    }
    // Lines and dates are decided apart, so a session without a known start can still have its
    // line. Room is measured from the last date written: of sessions at 100, 150 and 190, the
    // first and third are dated.
    if (session.start && at - lastLabel >= 84) {
      // A date near the right edge ends at its line instead of starting.
      const bool end = at > kRight - 74;
      svg += text(at, kBottom + 18,
                  std::string(end ? " text-anchor=\"end\"" : "") +
                      attr("fill", palette::kAxisText),
                  formatDate(*session.start));
      lastLabel = at;
    }
  }
  // All the lines share one path element, left out when there is nothing to put in it.
  if (breaks.empty()) return svg;
  return svg + "<path class=\"sessions\"" + attr("d", breaks) +
         " fill=\"none\"" + attr("stroke", palette::kSessionMark) +
         " stroke-dasharray=\"3 3\"/>\n";
}

std::string seriesLine(const Series& series, const Scale& s) {
  std::string path;
  // Only the line is thinned; the dots below come from the full points.
  for (const Point& p : thin(series.points, s)) {
    path += (path.empty() ? "M" : "L") + fixed(s.x(p.number), 1) + " " +
            fixed(s.y(p.rating), 1);
  }
  std::string svg = "<path class=\"series\"" + attr("d", path) +
                    " fill=\"none\"" + attr("stroke", series.colour) +
                    " stroke-width=\"2.5\" stroke-linejoin=\"round\" "
                    "stroke-linecap=\"round\"" +
                    (series.dashed ? " stroke-dasharray=\"8 4\"" : "") + "/>\n";
  // A short series also gets a dot per match; on a long one they would run together.
  if (series.points.size() <= 60) {
    for (const Point& p : series.points) {
      svg += "<circle" + attr("cx", s.x(p.number)) + attr("cy", s.y(p.rating)) +
             " r=\"3\"" + attr("fill", series.colour) + "/>\n";
    }
  }
  // The latest match gets a larger dot, ringed in the paper's colour to stand out from the line.
  const Point& last = series.points.back();
  return svg + "<circle" + attr("cx", s.x(last.number)) +
         attr("cy", s.y(last.rating)) + " r=\"4.5\"" +
         attr("fill", series.colour) + attr("stroke", palette::kPaper) +
         " stroke-width=\"1.5\"/>\n";
}

// The last rating at each line's end, placed apart from each other, top to
// bottom.
std::string endLabels(const std::vector<Series>& series, const Scale& s) {
  struct Label {
    double x, y;
    std::string text, colour;
  };
  std::vector<Label> labels;
  for (const Series& each : series) {
    const Point& last = each.points.back();
    labels.push_back({s.x(last.number), s.y(last.rating),
                      std::to_string(last.rating), each.colour});
  }
  // The loop below only ever moves a label down, so it must meet them from the top.
  std::sort(labels.begin(), labels.end(),
            [](const Label& a, const Label& b) { return a.y < b.y; });
  // Far enough above the plot that the first label stays at its own point.
  double below = s.top - 100;
  std::string svg;
  for (Label& label : labels) {
    // At least 14 pixels under the label before: 200, 205 and 230 become 200, 214 and 230.
    label.y = std::max(label.y, below + 14);
    below = label.y;
    const double width = kCharWidth * static_cast<double>(label.text.size());
    // A label that would run past x 956 goes to the left of its point. Three digits at 932 would
    // reach 932 + 8 + 21 = 961, so they do.
    const bool left = label.x + 8 + width > kWidth - 4;
    svg += text(left ? label.x - 8 : label.x + 8, label.y + 4,
                std::string(left ? " text-anchor=\"end\"" : "") +
                    " font-weight=\"bold\"" + attr("fill", label.colour),
                label.text);
  }
  return svg;
}

// Leaves the tag open, so the caller can add attributes and must write the closing bracket. A
// negative `y` leaves that attribute out.
std::string svgOpen(int y, int height) {
  const std::string w = std::to_string(kWidth);
  const std::string h = std::to_string(height);
  return "<svg xmlns=\"http://www.w3.org/2000/svg\"" +
         (y >= 0 ? attr("y", std::to_string(y)) : std::string()) +
         attr("width", w) + attr("height", h) +
         attr("viewBox", "0 0 " + w + " " + h);
}

}  // namespace

// The lines point into summary.playlists, so the summary must outlive them.
std::vector<ChartLine> chartLines(const Summary& summary) {
  std::vector<ChartLine> lines;
  const std::size_t colours = std::size(palette::kSeries);
  for (const PlaylistSummary& playlist : summary.playlists) {
    if (!playlist.ranked || !playlist.figures.rating) continue;
    // Counts the lines so far, not the playlists, so a playlist passed over uses up no colour.
    const std::size_t n = lines.size();
    lines.push_back({&playlist, palette::kSeries[n % colours], n >= colours});
  }
  return lines;
}

std::string ratingChartSvg(const Summary& summary, const std::string& heading,
                           int y) {
  const std::vector<Series> series = seriesOf(summary);
  std::string svg = svgOpen(y, kHeight) +
                    " font-family=\"sans-serif\" font-size=\"12\" "
                    "role=\"img\">\n<title>" +
                    escapeMarkup(heading) + "</title>\n";
  svg += "<rect" + attr("width", std::to_string(kWidth)) +
         attr("height", std::to_string(kHeight)) +
         attr("fill", palette::kPaper) + "/>\n";
  svg += text(
      kLeft, 32,
      " font-size=\"20\" font-weight=\"bold\"" + attr("fill", palette::kInk),
      escapeMarkup(heading));
  // Has to come before scaleOf, as the number of legend rows decides where the plot starts.
  const double top = legend(series, svg);
  if (series.empty()) return svg + nothingToDraw(top) + "</svg>\n";
  const Scale scale = scaleOf(summary, series, top);
  // SVG paints in the order written: the grid lies underneath, then session marks and axes, then
  // the rating lines, with the end labels on top.
  svg += grid(scale);
  svg += sessionMarks(summary, scale);
  svg += axes(scale, summary.overall.matches);
  for (const Series& s : series) svg += seriesLine(s, scale);
  return svg + endLabels(series, scale) + "</svg>\n";
}

std::string playersChartSvg(const std::vector<PlayerReport>& players) {
  std::string svg;
  for (std::size_t i = 0; i < players.size(); ++i) {
    // Each chart is an <svg> with its own coordinates, set 480 pixels below the one before.
    svg += ratingChartSvg(players[i].summary,
                          "Rating by match: " + playerName(players[i]),
                          static_cast<int>(i) * kHeight);
  }
  // One player's chart stands as the whole image; no players give an empty string.
  if (players.size() <= 1) return svg;
  return svgOpen(-1, static_cast<int>(players.size()) * kHeight) + ">\n" + svg +
         "</svg>\n";
}

}  // namespace vantrelo::report
