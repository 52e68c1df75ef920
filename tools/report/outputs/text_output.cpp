// The summary and the sessions as aligned text tables.
#include "outputs/text_output.h"

#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "outputs/format.h"
#include "outputs/recent_words.h"
#include "outputs/records_words.h"
#include "outputs/trend_words.h"
#include "read/log_time.h"
#include "text/utf8.h"

namespace vantrelo::report {

namespace {

// Lays out the summary and the sessions as plain text. summaryText and sessionsText join blocks
// that the helpers return as finished strings: table lines up cells, wrapped breaks prose at
// spaces, and indented shifts either to the right. Columns are measured in full before they are
// written, which is why RatingCells and ratingLines gather their values first. Table cells and
// prose are measured with textWidth and not in bytes, as dashes and arrows take several bytes in
// UTF-8.
std::string padLeft(const std::string& text, std::size_t width) {
  const std::size_t have = textWidth(text);
  return have >= width ? text : std::string(width - have, ' ') + text;
}

std::string padRight(const std::string& text, std::size_t width) {
  const std::size_t have = textWidth(text);
  // Text already wider than the column is returned whole, not cut. The test also keeps the
  // unsigned width - have from wrapping to a huge count.
  return have >= width ? text : text + std::string(width - have, ' ');
}

enum class Align { kLeft, kRight };
using Rows = std::vector<std::vector<std::string>>;

// Rows of cells under a header row, columns two spaces apart, no trailing
// blanks.
std::string table(const Rows& rows, const std::vector<Align>& align) {
  // align sets the number of columns. A row may have fewer cells but not more, because both width
  // and align are indexed by the cell's position.
  std::vector<std::size_t> width(align.size(), 0);
  for (const auto& row : rows) {
    for (std::size_t c = 0; c < row.size(); ++c) {
      width[c] = std::max(width[c], textWidth(row[c]));
    }
  }
  std::string out;
  for (const auto& row : rows) {
    std::string line;
    for (std::size_t c = 0; c < row.size(); ++c) {
      if (c > 0) line += "  ";
      line += align[c] == Align::kRight ? padLeft(row[c], width[c])
                                        : padRight(row[c], width[c]);
    }
    // Padding a left-aligned last column leaves blanks at the end. For a line of nothing but
    // blanks, find_last_not_of returns npos, and npos + 1 wraps to 0, so the whole line is
    // cleared.
    line.erase(line.find_last_not_of(' ') + 1);
    out += line + "\n";
  }
  return out;
}

// "from → to  change" cells, their parts lined up down a column.
class RatingCells {
 public:
  // Each value added can widen its column, so every add must come before the first cell; otherwise
  // cells read earlier would be narrower than later ones.
  void add(std::int64_t from, std::int64_t to, std::int64_t change) {
    rows_.push_back(
        {std::to_string(from), std::to_string(to), signedChange(change)});
    for (std::size_t i = 0; i < 3; ++i) {
      width_[i] = std::max(width_[i], rows_.back()[i].size());
    }
  }
  // row counts the calls of add from 0. After 980 to 1003 and 1200 to 1195 the widths are 4, 4 and
  // 3 with changes "+23" and "-5", so 980 gets one blank before it and "-5" one more than "+23".
  std::string cell(std::size_t row) const {
    const auto& r = rows_[row];
    return padLeft(r[0], width_[0]) + " → " + padLeft(r[1], width_[1]) + "  " +
           padLeft(r[2], width_[2]);
  }

 private:
  std::vector<std::array<std::string, 3>> rows_;
  std::array<std::size_t, 3> width_{};
};

// "Name  from → to  change" for each rating change of the sessions, names
// and figures lined up across all of them.
std::vector<std::string> ratingLines(const Summary& summary,
                                     const auto& sessions) {
  // The widths cover just the sessions passed in: latestSession gives a span of one, sessionsText
  // the whole list.
  RatingCells cells;
  std::size_t nameWidth = 0;
  for (const Session& session : sessions) {
    for (const RatingChange& change : session.ratings) {
      cells.add(change.from, change.to, change.change());
      nameWidth = std::max(nameWidth,
                           textWidth(summary.playlist(change.playlistId).name));
    }
  }
  std::vector<std::string> lines;
  for (const Session& session : sessions) {
    for (const RatingChange& change : session.ratings) {
      // The number of lines so far is the row to read, as it is taken before push_back adds this
      // one. It works because both passes walk the sessions and their ratings in the same order.
      lines.push_back(
          padRight(summary.playlist(change.playlistId).name, nameWidth) + "  " +
          cells.cell(lines.size()));
    }
  }
  return lines;
}

std::string latestSession(const Summary& summary) {
  // The latest session is the last in the list, and back is undefined on an empty one. summaryText
  // calls this only when there are matches, so a summary with matches must have a session.
  const Session& latest = summary.sessions.back();
  std::string out = "Latest session: " + sessionWhen(latest) + ", " +
                    plural(latest.matches, "match", "matches") + ", " +
                    winLoss(latest.wins, latest.losses()) + "\n";
  for (const std::string& line :
       ratingLines(summary, std::span<const Session>(&latest, 1))) {
    out += "  " + line + "\n";
  }
  return out;
}

std::vector<std::string> figuresRow(const std::string& name, const Figures& f,
                                    std::string rating) {
  // The cells must follow the heading in playlistTable: five fixed ones, one per stat, then the
  // last four.
  std::vector<std::string> row = {
      name, std::to_string(f.matches), std::to_string(f.wins),
      std::to_string(f.losses()), winPercent(f.wins, f.matches)};
  // stat.value is a pointer to a member of f.stats, so an entry added to kStats gets its cell here
  // and its heading in playlistTable without further change.
  for (const Stat& stat : kStats)
    row.push_back(perMatch(f.stats.*stat.value, f.matches));
  row.insert(row.end(), {std::to_string(f.mvps), std::move(rating),
                         f.rating ? std::to_string(f.rating->peak) : "-",
                         streakText(f.streak)});
  return row;
}

std::string playlistTable(const Summary& summary) {
  // The ratings are all added before any row is built, so that their parts line up down the whole
  // column.
  RatingCells ratings;
  for (const PlaylistSummary& playlist : summary.playlists) {
    if (const auto& r = playlist.figures.rating) {
      ratings.add(r->first, r->last, r->change());
    }
  }
  std::vector<std::string> heading = {"Playlist", "Matches", "W", "L", "Win %"};
  for (const Stat& stat : kStats) heading.emplace_back(stat.heading);
  heading.insert(heading.end(), {"MVPs", "Rating", "Peak", "Streak"});
  Rows rows = {std::move(heading)};
  std::size_t rated = 0;
  for (const PlaylistSummary& playlist : summary.playlists) {
    const Figures& f = playlist.figures;
    // rated moves on only for a playlist with a rating, as the others added nothing to ratings. If
    // the second of three has none, the third reads cell 1 and not cell 2.
    rows.push_back(
        figuresRow(playlist.name, f, f.rating ? ratings.cell(rated++) : "-"));
  }
  rows.push_back(figuresRow("All playlists", summary.overall, "-"));
  // Left: the name, the rating's "first → last" and the streak.
  std::vector<Align> align(rows.front().size(), Align::kRight);
  align.front() = Align::kLeft;
  // The last four columns are MVPs, Rating, Peak and Streak, so counting from the end finds Rating
  // however many stats come before. With 12 columns it is index 9. A column added after it would
  // shift this.
  align[align.size() - 3] = Align::kLeft;
  align.back() = Align::kLeft;
  return table(rows, align);
}

// `text` in lines of at most `width` columns, broken at spaces.
std::string wrapped(std::string_view text, std::size_t width) {
  std::string out;
  std::size_t line = 0;
  while (!text.empty()) {
    const std::size_t space = text.find(' ');
    const std::string_view word = text.substr(0, space);
    // The 1 stands for the space before the word. At width 10, "saves went up" puts "went" on the
    // first line (5 + 1 + 4 = 10) and breaks before "up" (10 + 1 + 2 = 13). A word wider than the
    // line gets a line of its own, since nothing breaks before the first word.
    if (line > 0 && line + 1 + textWidth(word) > width) {
      out += '\n';
      line = 0;
    } else if (line > 0) {
      out += ' ';
      ++line;
    }
    out += word;
    line += textWidth(word);
    // After the last word there is no space left and the rest is dropped whole: npos + 1 would
    // wrap to 0, remove nothing and repeat the word without end.
    text.remove_prefix(space == std::string_view::npos ? text.size()
                                                       : space + 1);
  }
  return out + "\n";
}

// Each line of `lines` indented by two spaces.
std::string indented(const std::string& lines) {
  std::string out;
  for (std::size_t at = 0; at < lines.size();) {
    // The text must end in a newline, as table and wrapped leave it, because the end of each line,
    // and with it the next start, is found from that character.
    const std::size_t end = lines.find('\n', at) + 1;
    out += "  " + lines.substr(at, end - at);
    at = end;
  }
  return out;
}

std::string insightTableText(const InsightTable& insight) {
  Rows rows;
  for (const InsightGroup& g : insight.groups) {
    // The last cell is empty unless the group is too small to weigh; table cuts the blanks this
    // leaves at the line's end.
    rows.push_back(
        {std::string(g.label), winLoss(g.wins, g.matches - g.wins),
         winPercent(g.wins, g.matches), intervalText(g.interval),
         g.tooSmallToWeigh() ? std::string(kTooSmallToWeigh) : std::string()});
  }
  std::string out = std::string(insight.title()) + "\n";
  using A = Align;
  out += indented(
      table(rows, {A::kLeft, A::kRight, A::kRight, A::kRight, A::kLeft}));
  return out + "  " + verdictText(insight) + "\n";
}

// The win-rate tables, each with what it shows, and what a pattern means.
std::string insightsText(const Insights& insights) {
  std::string out =
      "\nInsights: win rate by what came before and when (W–L, win %, "
      "95% range)\n";
  for (const InsightTable& insight : insights) {
    out += "\n" + insightTableText(insight);
  }
  // The explanation is given once, after all the tables, and not under each.
  return out + "\n" + wrapped(kWhatAPatternMeans, 78);
}

std::string dateText(const std::optional<LocalTime>& time) {
  return time ? formatDate(*time) : "-";
}

// The blocks side by side with every stat: a row per block, its matches,
// its dates and each stat's mean.
std::string courseTable(const PlaylistTrends& trends) {
  std::vector<std::string> heading = {"Matches", "From", "To"};
  for (const StatTrend& stat : trends.stats) {
    heading.push_back(trendHeading(stat.key));
  }
  Rows rows = {std::move(heading)};
  // Counts and dates come from the first stat's blocks, and the same index then reads every other
  // stat, so all stats must be cut into the same blocks. There must be at least one stat, which
  // trendsText checks before calling.
  const std::vector<TrendBlock>& blocks = trends.stats.front().blocks;
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    rows.push_back({std::to_string(blocks[b].matches),
                    dateText(blocks[b].first), dateText(blocks[b].last)});
    for (const StatTrend& stat : trends.stats) {
      rows.back().push_back(trendValueText(stat.key, stat.blocks[b].mean));
    }
  }
  std::vector<Align> align(rows.front().size(), Align::kRight);
  // From and To are dates and stand left; the count and the means keep the right alignment set for
  // all columns above.
  align[1] = align[2] = Align::kLeft;
  return table(rows, align);
}

// Per playlist with trends its verdict and what its test can see, with
// `withCourse` its blocks too; the playlists too short for one; and, when
// any verdict was given, what it means and where the latest matches are.
std::string trendsText(const Summary& summary, bool withCourse) {
  std::string out =
      "\nTrends: whether each stat changed beyond chance, per playlist of " +
      std::to_string(kTrendMinMatches) + " matches or more\n";
  for (const PlaylistTrends& trends : summary.trends) {
    out += "\n" + trends.name + ", " +
           plural(trends.matches, "match", "matches") + "\n";
    for (const std::string& sentence : trendSentences(trends)) {
      // Wrapping at 76 and indenting by 2 ends these lines at column 78, level with the prose that
      // is not indented.
      out += indented(wrapped(sentence, 76));
    }
    const std::string detectable = trendsDetectableSentence(trends);
    if (!detectable.empty()) out += indented(wrapped(detectable, 76));
    // courseTable reads the first stat, so a playlist without stats must not reach it, even when
    // blocks are asked for.
    if (withCourse && !trends.stats.empty()) {
      out += "\n" + indented(courseTable(trends));
    }
  }
  // This is asked before the return below, so playlists too short for a trend are named even when
  // no playlist has one.
  const std::string tooFew = tooFewForTrends(summary);
  if (!tooFew.empty()) {
    out += "\n" + wrapped(tooFew, 78);
  }
  if (summary.trends.empty()) return out;
  return out + "\n" + wrapped(whatATrendMeans(), 78) +
         wrapped(kLatestMatchesInRecentForm, 78);
}

// A weighed period's line and its table: each stat before and in the
// period, the difference and the verdict.
std::string recentTable(const RecentPeriod& period) {
  std::string out = recentPeriodTitle(period.rule) + ": " +
                    plural(period.matches, "match", "matches");
  // The dates are written only when both ends have one; half a span is not shown.
  if (period.first && period.last) {
    out += " from " + formatDate(*period.first) + " to " +
           formatDate(*period.last);
  }
  out += ", against " + std::to_string(period.beforeMatches) + " before";
  if (period.ratingChange) {
    out += "; rating " + signedChange(*period.ratingChange);
  }
  Rows rows = {{"Stat", "Before", recentPeriodTitle(period.rule), "Difference",
                "Verdict"}};
  // stats is read without a check, so a caller must pass a weighed period, as recentText does.
  for (const RecentStat& stat : *period.stats) {
    rows.push_back({trendTitle(stat.key), trendLevelText(stat.key, stat.before),
                    trendLevelText(stat.key, stat.period),
                    recentDifferenceText(stat),
                    std::string(recentVerdictText(stat.verdict))});
  }
  using A = Align;
  return out + "\n" +
         indented(
             table(rows, {A::kLeft, A::kRight, A::kRight, A::kLeft, A::kLeft}));
}

// Per playlist the sentences of each period, with `withTables` each weighed
// period's table too, and, when any period was weighed, what a verdict
// means.
std::string recentText(const Summary& summary, bool withTables) {
  // The periods are spelled out in this heading, so a change to kRecentPeriods has to be made here
  // as well.
  std::string out =
      "\nRecent form: your last 7 days, 30 days and 100 matches against "
      "every match before them, per playlist\n";
  bool weighed = false;
  for (const PlaylistRecent& recent : summary.recent) {
    out += "\n" + recent.name + "\n";
    // Going over the periods twice puts all of a playlist's sentences together, ahead of its
    // tables.
    for (const RecentPeriod& period : recent.periods) {
      for (const std::string& sentence : recentSentences(period)) {
        out += indented(wrapped(sentence, 76));
      }
    }
    for (const RecentPeriod& period : recent.periods) {
      // This is noted whether or not tables are wanted, because the sentences give verdicts too
      // and need the explanation at the end.
      weighed = weighed || period.stats.has_value();
      if (withTables && period.stats) {
        out += "\n" + indented(recentTable(period));
      }
    }
  }
  if (!weighed) return out;
  return out + "\n" + wrapped(whatRecentFormMeans(), 78);
}

// The records, a line each, and with `withSpread` each stat's spread as a
// table of its bars.
std::string recordsText(const Summary& summary, bool withSpread) {
  std::string out = "\nRecords\n";
  for (const std::string& line : recordLines(summary)) {
    out += indented(wrapped(line, 76));
  }
  if (!withSpread) return out;
  out +=
      "\nSpread: matches at each value and their win rate; what went with "
      "winning, not what caused it\n";
  using A = Align;
  // The index also picks the stat from kStats, so distributions must keep its order and be no
  // longer than it.
  for (std::size_t s = 0; s < summary.distributions.size(); ++s) {
    out += "\n" + indented(table(
                      spreadRows(kStats[s], summary.distributions[s]),
                      {A::kRight, A::kRight, A::kRight, A::kRight, A::kLeft}));
  }
  return out;
}

}  // namespace

// withCourse turns on all the longer tables at once: the spreads, the recent form tables and the
// trends' blocks. The last four parts each start with a newline of their own, so none is added
// between them here.
std::string summaryText(const Summary& summary, bool withCourse) {
  if (summary.overall.matches == 0) return noMatches(summary);
  return overview(summary) + "\n\n" + latestSession(summary) + "\n" +
         playlistTable(summary) + "\n" + statNames() +
         ": per match. Rating: first → last read, change.\nStreak: the "
         "current run of wins (W) or losses (L).\n" +
         recordsText(summary, withCourse) + recentText(summary, withCourse) +
         insightsText(summary.insights) + trendsText(summary, withCourse);
}

std::string sessionsText(const Summary& summary, std::chrono::minutes gap) {
  if (summary.sessions.empty()) return noMatches(summary);
  std::string out = overview(summary) + "\n\n";
  out += plural(summary.sessions.size(), "session", "sessions") +
         " (a gap of " +
         plural(static_cast<std::uint64_t>(gap.count()), "minute", "minutes") +
         " or more starts a new one)\n\n";
  // The rating changes of all sessions line up as one column.
  const std::vector<std::string> ratings =
      ratingLines(summary, summary.sessions);
  // Four headings, four cells in each row below and four alignments at the end have to stay in
  // step.
  Rows rows = {{"When", "Matches", "W–L", "Rating"}};
  // ratings is one flat list over all sessions, and next is the place reached in it. A session
  // with three rating changes takes three entries: one on its own row and two on rows with the
  // other cells blank. A session without any must not move it, or later sessions would show the
  // wrong lines.
  std::size_t next = 0;
  for (const Session& session : summary.sessions) {
    rows.push_back({sessionWhen(session), std::to_string(session.matches),
                    winLoss(session.wins, session.losses()),
                    session.ratings.empty() ? "-" : ratings[next++]});
    for (std::size_t i = 1; i < session.ratings.size(); ++i) {
      rows.push_back({"", "", "", ratings[next++]});
    }
  }
  return out + table(rows, {Align::kLeft, Align::kRight, Align::kRight,
                            Align::kLeft});
}

}  // namespace vantrelo::report
