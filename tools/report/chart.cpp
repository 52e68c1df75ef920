// The rating chart drawn as SVG by hand: scales with round ticks, a grid,
// axis titles, a legend and one thinned line per ranked playlist.

#include "chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <unordered_map>
#include <vector>

#include "civil_time.h"

namespace vantrelo::report {

namespace {

constexpr double kWidth = 960;
constexpr double kHeight = 540;
constexpr double kLeft = 78;
constexpr double kRight = kWidth - 28;
constexpr double kBottom = kHeight - 62;
constexpr double kFontSize = 12;
// What a character of the 12 px sans-serif text takes, about, for layout.
constexpr double kCharWidth = 7.0;
constexpr std::int64_t kHour = 3600;
constexpr std::int64_t kDay = 24 * kHour;

struct Point {
  std::int64_t time;
  std::int32_t rating;
};

struct Series {
  std::string name;
  std::string colour;
  bool dashed;
  std::vector<Point> points;
  RatingRange range;
};

std::string escape(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        // Control characters have no place in XML 1.0.
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t') out += c;
    }
  }
  return out;
}

std::string num(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

std::size_t textLength(const std::string& text) {
  return static_cast<std::size_t>(std::count_if(
      text.begin(), text.end(),
      [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// At most a few points per pixel column: the first, lowest, highest and last
// of each, so a long log keeps its shape at a size a browser draws at once.
std::vector<Point> thin(const std::vector<Point>& points, std::int64_t t0,
                        std::int64_t t1, std::size_t columns) {
  if (points.size() <= 4 * columns) return points;
  std::vector<Point> out;
  const double span = static_cast<double>(t1 - t0);
  std::size_t i = 0;
  while (i < points.size()) {
    const auto column = [&](const Point& p) {
      return static_cast<std::size_t>(static_cast<double>(p.time - t0) / span *
                                      static_cast<double>(columns));
    };
    const std::size_t c = column(points[i]);
    std::size_t j = i;
    std::size_t low = i;
    std::size_t high = i;
    while (j < points.size() && column(points[j]) == c) {
      if (points[j].rating < points[low].rating) low = j;
      if (points[j].rating > points[high].rating) high = j;
      ++j;
    }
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
  const double raw = std::max(range / count, 1.0);
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  for (const double m : {1.0, 2.0, 5.0, 10.0}) {
    if (m * magnitude >= raw) return m * magnitude;
  }
  return 10 * magnitude;
}

struct Tick {
  std::int64_t time;
  std::string label;
};

std::int64_t monthStart(int year, int month) {
  return daysFromCivil(year, month, 1) * kDay;
}

// Ticks on round times: hours, days, weeks (from Monday) or months.
std::vector<Tick> timeTicks(std::int64_t t0, std::int64_t t1,
                            std::size_t most) {
  const std::int64_t span = t1 - t0;
  const std::int64_t steps[] = {kHour,     2 * kHour,  3 * kHour,
                                6 * kHour, 12 * kHour, kDay,
                                2 * kDay,  7 * kDay,   14 * kDay};
  std::vector<Tick> ticks;
  for (const std::int64_t step : steps) {
    if (span / step + 1 > static_cast<std::int64_t>(most)) continue;
    // 1970-01-01 was a Thursday: weeks are counted from Monday the 5th.
    const std::int64_t offset = step >= 7 * kDay ? 4 * kDay : 0;
    std::int64_t t = t0 - offset;
    t = (t >= 0 ? (t + step - 1) / step : -((-t) / step)) * step + offset;
    for (; t <= t1; t += step) {
      ticks.push_back({t, step < kDay
                              ? formatDate(t).substr(5) + " " + formatClock(t)
                              : formatDate(t)});
    }
    return ticks;
  }
  for (const int months : {1, 2, 3, 6, 12, 24, 60, 120}) {
    const CivilDate from = civilFromDays(t0 / kDay);
    int year = from.year;
    int month = from.month;
    std::vector<Tick> candidate;
    for (;;) {
      std::int64_t t = monthStart(year, month);
      if (t >= t0 && (month - 1) % std::min(months, 12) == 0 &&
          (months <= 12 || year % (months / 12) == 0)) {
        if (t > t1) break;
        candidate.push_back({t, formatDate(t).substr(0, 7)});
      } else if (t > t1) {
        break;
      }
      if (++month > 12) {
        month = 1;
        ++year;
      }
    }
    if (candidate.size() <= most) return candidate;
  }
  return ticks;
}

}  // namespace

void addChartPoint(std::vector<ChartPoint>& points, const Match& match,
                   const Playlists& playlists) {
  if (match.ranked && match.rating != kNoRating && match.time != kNoTime) {
    points.push_back({match.time, match.rating, playlists[match.playlist].id});
  }
}

std::string ratingChartSvg(const MatchLog& log, const Summary& summary) {
  std::vector<ChartPoint> points;
  for (const Match& match : log.matches) {
    addChartPoint(points, match, log.playlists);
  }
  return ratingChartSvg(points, summary);
}

std::string ratingChartSvg(const std::vector<ChartPoint>& points,
                           const Summary& summary) {
  std::vector<Series> series;
  std::unordered_map<std::int32_t, std::size_t> seriesOf;
  for (const PlaylistSummary& playlist : summary.playlists) {
    if (!playlist.ranked || !playlist.figures.rating) continue;
    const std::size_t n = series.size();
    const std::size_t colours = std::size(kSeriesColours);
    seriesOf[playlist.id] = n;
    series.push_back({playlist.name,
                      kSeriesColours[n % colours],
                      n >= colours,
                      {},
                      *playlist.figures.rating});
  }
  std::int64_t t0 = 0;
  std::int64_t t1 = 0;
  std::int32_t r0 = 0;
  std::int32_t r1 = 0;
  bool any = false;
  for (const ChartPoint& point : points) {
    const auto found = seriesOf.find(point.playlistId);
    if (found == seriesOf.end()) continue;
    series[found->second].points.push_back({point.time, point.rating});
    if (!any) {
      t0 = t1 = point.time;
      r0 = r1 = point.rating;
      any = true;
    }
    t0 = std::min(t0, point.time);
    t1 = std::max(t1, point.time);
    r0 = std::min(r0, point.rating);
    r1 = std::max(r1, point.rating);
  }
  for (Series& s : series) {
    std::stable_sort(
        s.points.begin(), s.points.end(),
        [](const Point& a, const Point& b) { return a.time < b.time; });
  }
  series.erase(std::remove_if(series.begin(), series.end(),
                              [](const Series& s) { return s.points.empty(); }),
               series.end());

  std::string svg;
  svg +=
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"960\" height=\"540\" "
      "viewBox=\"0 0 960 540\" font-family=\"sans-serif\" "
      "font-size=\"12\">\n";
  svg += "<title>Rating over time</title>\n";
  svg += "<rect width=\"960\" height=\"540\" fill=\"#ffffff\"/>\n";
  svg += "<text x=\"" + num(kLeft) +
         "\" y=\"32\" font-size=\"20\" font-weight=\"bold\" "
         "fill=\"#1a1a1a\">Rating over time</text>\n";

  // Legend: one row, wrapped when it does not fit.
  double x = kLeft;
  double y = 62;
  std::string legend;
  for (const Series& s : series) {
    const std::string figures = std::to_string(s.range.last) + " (" +
                                (s.range.change() > 0 ? "+" : "") +
                                std::to_string(s.range.change()) + ")";
    const double width =
        34 + kCharWidth *
                 static_cast<double>(textLength(s.name) + textLength(figures));
    if (x > kLeft && x + width > kRight) {
      x = kLeft;
      y += 20;
    }
    legend += "<rect x=\"" + num(x) + "\" y=\"" + num(y - 9) +
              "\" width=\"18\" height=\"10\" fill=\"" + s.colour + "\"/>\n";
    legend += "<text x=\"" + num(x + 24) + "\" y=\"" + num(y) +
              "\" fill=\"#1a1a1a\">" + escape(s.name) +
              "<tspan dx=\"8\" fill=\"#555555\">" + figures +
              "</tspan></text>\n";
    x += width + 18;
  }
  svg += legend;
  const double top = y + 22;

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

  // Scales, with some room around the data.
  if (t1 - t0 < kHour) {
    t0 -= kHour / 2;
    t1 += kHour / 2;
  }
  const std::int64_t pad = (t1 - t0) / 40;
  t0 -= pad;
  t1 += pad;
  const double yStep = niceStep(r1 - r0, 5);
  double y0 = std::floor((r0 - yStep / 4) / yStep) * yStep;
  double y1 = std::ceil((r1 + yStep / 4) / yStep) * yStep;
  const auto px = [&](std::int64_t t) {
    return kLeft + static_cast<double>(t - t0) / static_cast<double>(t1 - t0) *
                       (kRight - kLeft);
  };
  const auto py = [&](double r) {
    return kBottom - (r - y0) / (y1 - y0) * (kBottom - top);
  };

  // Grid, axes and their labels.
  std::string grid;
  for (double r = y0; r <= y1 + yStep / 2; r += yStep) {
    grid += "<line x1=\"" + num(kLeft) + "\" y1=\"" + num(py(r)) + "\" x2=\"" +
            num(kRight) + "\" y2=\"" + num(py(r)) + "\" stroke=\"#e4e4e4\"/>\n";
    grid += "<text x=\"" + num(kLeft - 8) + "\" y=\"" + num(py(r) + 4) +
            "\" text-anchor=\"end\" fill=\"#444444\">" +
            std::to_string(static_cast<long long>(r)) + "</text>\n";
  }
  const auto most = static_cast<std::size_t>((kRight - kLeft) / 110);
  for (const Tick& tick : timeTicks(t0, t1, most)) {
    const double tx = px(tick.time);
    grid += "<line x1=\"" + num(tx) + "\" y1=\"" + num(top) + "\" x2=\"" +
            num(tx) + "\" y2=\"" + num(kBottom + 5) +
            "\" stroke=\"#efefef\"/>\n";
    grid += "<text x=\"" + num(tx) + "\" y=\"" + num(kBottom + 20) +
            "\" text-anchor=\"middle\" fill=\"#444444\">" + tick.label +
            "</text>\n";
  }
  svg += grid;
  svg += "<path d=\"M" + num(kLeft) + " " + num(top) + "V" + num(kBottom) +
         "H" + num(kRight) + "\" fill=\"none\" stroke=\"#333333\"/>\n";
  svg += "<text transform=\"translate(20 " + num((top + kBottom) / 2) +
         ") rotate(-90)\" text-anchor=\"middle\" fill=\"#1a1a1a\">Rating "
         "(MMR)</text>\n";
  svg += "<text x=\"" + num((kLeft + kRight) / 2) + "\" y=\"" +
         num(kHeight - 14) +
         "\" text-anchor=\"middle\" fill=\"#1a1a1a\">Match end, local "
         "time</text>\n";

  // The lines, then a label with the last rating at each line's end.
  struct EndLabel {
    double x, y;
    std::string text, colour;
  };
  std::vector<EndLabel> labels;
  const auto columns = static_cast<std::size_t>(kRight - kLeft);
  for (const Series& s : series) {
    const std::vector<Point> drawn = thin(s.points, t0, t1, columns);
    std::string path;
    for (const Point& p : drawn) {
      path += (path.empty() ? "M" : "L") + num(px(p.time)) + " " +
              num(py(p.rating));
    }
    svg += "<path d=\"" + path + "\" fill=\"none\" stroke=\"" + s.colour +
           "\" stroke-width=\"2.5\" stroke-linejoin=\"round\" "
           "stroke-linecap=\"round\"" +
           (s.dashed ? " stroke-dasharray=\"8 4\"" : "") + "/>\n";
    if (s.points.size() <= 60) {
      for (const Point& p : s.points) {
        svg += "<circle cx=\"" + num(px(p.time)) + "\" cy=\"" +
               num(py(p.rating)) + "\" r=\"3\" fill=\"" + s.colour + "\"/>\n";
      }
    }
    const Point& last = s.points.back();
    svg += "<circle cx=\"" + num(px(last.time)) + "\" cy=\"" +
           num(py(last.rating)) + "\" r=\"4.5\" fill=\"" + s.colour +
           "\" stroke=\"#ffffff\" stroke-width=\"1.5\"/>\n";
    labels.push_back({px(last.time), py(last.rating),
                      std::to_string(last.rating), s.colour});
  }
  // Labels placed apart from each other, top to bottom.
  std::sort(labels.begin(), labels.end(),
            [](const EndLabel& a, const EndLabel& b) { return a.y < b.y; });
  double below = top - 100;
  for (EndLabel& label : labels) {
    label.y = std::max(label.y, below + 14);
    below = label.y;
    const double width = kCharWidth * static_cast<double>(label.text.size());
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
