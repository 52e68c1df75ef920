// The summary as aligned text tables and as JSON.

#include "render.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

#include "civil_time.h"
#include "text.h"

namespace vantrelo::report {

namespace {

using Json = nlohmann::ordered_json;

// Width is what textWidth counts, not bytes. Text already as wide as asked comes back uncut, and
// that test also keeps the unsigned width - have from wrapping round to a huge count.
std::string padLeft(const std::string& text, std::size_t width) {
  const std::size_t have = textWidth(text);
  return have >= width ? text : std::string(width - have, ' ') + text;
}

std::string padRight(const std::string& text, std::size_t width) {
  const std::size_t have = textWidth(text);
  return have >= width ? text : text + std::string(width - have, ' ');
}

enum class Align { kLeft, kRight };

// Rows of cells under a header row, columns two spaces apart, no trailing
// blanks.
std::string table(const std::vector<std::vector<std::string>>& rows,
                  const std::vector<Align>& align) {
  // Widths need a pass over all rows, the header row included, before a line can be written. A row
  // may have fewer cells than align has entries but not more, since both width and align are
  // indexed by the cell's column.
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
    // A left-aligned last column is padded like the others, so its blanks are cut here. For a line
    // of blanks alone find_last_not_of gives npos, and npos + 1 is 0, so the whole line is erased.
    line.erase(line.find_last_not_of(' ') + 1);
    out += line + "\n";
  }
  return out;
}

// "from → to  change" cells, their parts lined up down a column.
class RatingCells {
 public:
  // Each add can widen the columns, so all changes must be added before the first call of cell; a
  // cell made earlier could be too narrow for the later ones.
  void add(std::int64_t from, std::int64_t to, std::int64_t change) {
    rows_.push_back(
        {std::to_string(from), std::to_string(to), signedChange(change)});
    for (std::size_t i = 0; i < 3; ++i) {
      // Bytes will do as the width here, unlike for names: these parts are only digits and a sign.
      width_[i] = std::max(width_[i], rows_.back()[i].size());
    }
  }
  // Rows are numbered from 0 in the order they were added, and the number is not checked. With 980
  // to 1012 and 1012 to 1003 added, the widths are 4, 4 and 3, so the cells read " 980 → 1012
  // +32" and "1012 → 1003   -9".
  std::string cell(std::size_t row) const {
    const auto& r = rows_[row];
    return padLeft(r[0], width_[0]) + " → " + padLeft(r[1], width_[1]) + "  " +
           padLeft(r[2], width_[2]);
  }

 private:
  std::vector<std::array<std::string, 3>> rows_;
  std::array<std::size_t, 3> width_{};
};

// The lines "  Name  from → to  change" of a session's rating changes.
std::string sessionRatings(const Summary& summary, const Session& session,
                           const std::string& indent) {
  // The first loop settles the widths and the second writes the lines; both walk session.ratings
  // in the same order, so cell i belongs to rating i. A change's playlist is an index into
  // summary.playlists, not a playlist ID. A session without rating changes gives an empty string.
  RatingCells cells;
  std::size_t nameWidth = 0;
  for (const RatingChange& change : session.ratings) {
    cells.add(change.from, change.to, change.change());
    nameWidth =
        std::max(nameWidth, textWidth(summary.playlists[change.playlist].name));
  }
  std::string out;
  for (std::size_t i = 0; i < session.ratings.size(); ++i) {
    out += indent +
           padRight(summary.playlists[session.ratings[i].playlist].name,
                    nameWidth) +
           "  " + cells.cell(i) + "\n";
  }
  return out;
}

// Begins with its own separator and has no full stop, so callers can append it to a sentence as it
// is; it is empty when no row was skipped.
std::string skippedNote(const Summary& summary) {
  if (summary.skippedRows == 0) return {};
  return "; " +
         plural(summary.skippedRows, "unreadable row", "unreadable rows") +
         " skipped";
}

// An unknown time becomes null, so the marker value kNoTime does not reach the output as if it
// were a date.
Json timeJson(std::int64_t time) {
  return time == kNoTime ? Json(nullptr) : Json(formatDateTime(time));
}

// The keys come out in the order they are set here, because the JSON type is the ordered one. What
// has no value, such as a rate over no matches, is written as null rather than left out, so each
// object has the same top-level keys.
Json figuresJson(const Figures& f) {
  Json j;
  j["matches"] = f.matches;
  j["wins"] = f.wins;
  j["losses"] = f.losses();
  const auto matches = static_cast<double>(f.matches);
  // A fraction from 0 to 1, where the text table shows a percentage: 3 wins in 4 matches are 0.75
  // here and 75.0% there. Without matches the division would be 0 by 0, which is no number.
  j["win_rate"] = f.matches == 0 ? Json(nullptr)
                                 : Json(static_cast<double>(f.wins) / matches);
  j["goals"] = f.goals;
  j["assists"] = f.assists;
  j["saves"] = f.saves;
  j["shots"] = f.shots;
  j["demos"] = f.demos;
  if (f.matches == 0) {
    j["per_match"] = nullptr;
  } else {
    j["per_match"] = {{"goals", static_cast<double>(f.goals) / matches},
                      {"assists", static_cast<double>(f.assists) / matches},
                      {"saves", static_cast<double>(f.saves) / matches},
                      {"shots", static_cast<double>(f.shots) / matches},
                      {"demos", static_cast<double>(f.demos) / matches}};
  }
  j["mvps"] = f.mvps;
  if (f.rating) {
    j["rating"] = {{"first", f.rating->first},
                   {"last", f.rating->last},
                   {"change", f.rating->change()},
                   {"peak", f.rating->peak}};
  } else {
    j["rating"] = nullptr;
  }
  // A length of 0 means there is no current run, and then the longest runs are left out with it.
  if (f.streak.length == 0) {
    j["streak"] = nullptr;
  } else {
    j["streak"] = {{"result", f.streak.win ? "win" : "loss"},
                   {"length", f.streak.length},
                   {"longest_wins", f.streak.longestWins},
                   {"longest_losses", f.streak.longestLosses}};
  }
  return j;
}

Json sessionJson(const Summary& summary, const Session& session) {
  Json j;
  j["start"] = timeJson(session.start);
  j["end"] = timeJson(session.end);
  j["matches"] = session.matches;
  j["wins"] = session.wins;
  j["losses"] = session.losses();
  // Made as an array from the start, so a session without rating changes gives [] and not null.
  Json ratings = Json::array();
  for (const RatingChange& change : session.ratings) {
    const PlaylistSummary& playlist = summary.playlists[change.playlist];
    ratings.push_back({{"playlist_id", playlist.id},
                       {"playlist", playlist.name},
                       {"from", change.from},
                       {"to", change.to},
                       {"change", change.change()}});
  }
  j["ratings"] = std::move(ratings);
  return j;
}

}  // namespace

// Rounds to the given number of decimals. snprintf keeps within the buffer and ends the text with
// a zero, so a result longer than 63 characters would be cut short.
std::string fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// The number of matches must not be 0, which would print as an infinity or as not a number. 7
// goals in 3 matches give "2.33".
std::string perMatch(std::int64_t total, std::uint64_t matches) {
  return fixed(static_cast<double>(total) / static_cast<double>(matches), 2);
}

// to_string writes the minus itself, so only a gain needs its sign added: 12 gives "+12", 0 gives
// "0" and -9 gives "-9".
std::string signedChange(std::int64_t change) {
  return change > 0 ? "+" + std::to_string(change) : std::to_string(change);
}

// Only exactly 1 takes the singular, so 0 reads "0 matches".
std::string plural(std::uint64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// Three wins in a row give "W3" and two losses "L2".
std::string streakText(const Streak& streak) {
  if (streak.length == 0) return "-";
  return (streak.win ? "W" : "L") + std::to_string(streak.length);
}

// "20:10–21:05", or "20:10" when it all ended within one minute.
std::string clockSpan(const Session& session) {
  const std::string start = formatClock(session.start);
  const std::string end = formatClock(session.end);
  // The printed texts are compared, not the times, so a difference too small to show does not give
  // a span with the same clock on both sides. The dates are not looked at here: callers show them
  // when they differ.
  return start == end ? start : start + "–" + end;
}

// "2024-03-02 20:10–21:05", or with both dates when it crosses midnight.
std::string sessionSpan(const Session& session) {
  // Tested first so that kNoTime is not formatted as a date. Only the start is tested: a session
  // with a known start must have a known end too.
  if (session.start == kNoTime) return "time unknown";
  const std::string startDate = formatDate(session.start);
  if (formatDate(session.end) == startDate) {
    return startDate + " " + clockSpan(session);
  }
  return formatDateMinutes(session.start) + " – " +
         formatDateMinutes(session.end);
}

std::string winLoss(std::uint64_t wins, std::uint64_t losses) {
  return std::to_string(wins) + "–" + std::to_string(losses);
}

std::string noMatches(const Summary& summary) {
  return "No matches" + skippedNote(summary) + ".\n";
}

// One line without a line break or full stop, which the callers add. The times are left out when
// no match has one, and a single time is shown when both ends print the same to the minute.
std::string overview(const Summary& summary) {
  std::string out = plural(summary.overall.matches, "match", "matches");
  if (summary.firstTime != kNoTime) {
    if (formatDateMinutes(summary.firstTime) ==
        formatDateMinutes(summary.lastTime)) {
      out += " on " + formatDateMinutes(summary.firstTime);
    } else {
      out += " from " + formatDateMinutes(summary.firstTime) + " to " +
             formatDateMinutes(summary.lastTime);
    }
  }
  return out + skippedNote(summary);
}

std::string summaryText(const Summary& summary) {
  // Leaving here is what lets the rest divide by the overall matches and take the last session; a
  // summary with matches must therefore hold at least one session.
  if (summary.overall.matches == 0) return noMatches(summary);
  std::string out = overview(summary) + "\n\n";

  const Session& latest = summary.sessions.back();
  out += "Latest session: " + sessionSpan(latest) + ", " +
         plural(latest.matches, "match", "matches") + ", " +
         winLoss(latest.wins, latest.losses()) + "\n";
  out += sessionRatings(summary, latest, "  ");
  out += "\n";

  // Filled before any table row is made, so that every rating cell is padded to the final widths.
  // Playlists without a rating are passed over and take no place among the cells.
  RatingCells ratings;
  for (const PlaylistSummary& playlist : summary.playlists) {
    if (const auto& r = playlist.figures.rating) {
      ratings.add(r->first, r->last, r->change());
    }
  }
  std::vector<std::vector<std::string>> rows;
  rows.push_back({"Playlist", "Matches", "W", "L", "Win %", "Goals", "Assists",
                  "Saves", "Shots", "Demos", "MVPs", "Rating", "Peak",
                  "Streak"});
  // Counts the rating cells handed out, not the table rows: if the second of three playlists has
  // no rating, the third takes cell 1. The rows must therefore be made in the order the ratings
  // were added.
  std::size_t rated = 0;
  const auto row = [&](const std::string& name, const Figures& f) {
    std::vector<std::string> cells = {
        name,
        std::to_string(f.matches),
        std::to_string(f.wins),
        std::to_string(f.losses()),
        fixed(100.0 * static_cast<double>(f.wins) /
                  static_cast<double>(f.matches),
              1) +
            "%",
        perMatch(f.goals, f.matches),
        perMatch(f.assists, f.matches),
        perMatch(f.saves, f.matches),
        perMatch(f.shots, f.matches),
        perMatch(f.demos, f.matches),
        std::to_string(f.mvps),
        f.rating ? ratings.cell(rated++) : "-",
        f.rating ? std::to_string(f.rating->peak) : "-",
        streakText(f.streak)};
    rows.push_back(std::move(cells));
  };
  for (const PlaylistSummary& playlist : summary.playlists) {
    row(playlist.name, playlist.figures);
  }
  // Only the playlists' ratings were added above, so the overall figures must carry none; with
  // one, this row would ask for a cell past the last.
  row("All playlists", summary.overall);
  using A = Align;
  // One alignment for each heading, in the same order, so a new column needs a heading, a cell in
  // the row lambda and an entry here. The rating is left-aligned because its parts are already
  // lined up within the cell.
  out += table(rows, {A::kLeft, A::kRight, A::kRight, A::kRight, A::kRight,
                      A::kRight, A::kRight, A::kRight, A::kRight, A::kRight,
                      A::kRight, A::kLeft, A::kRight, A::kLeft});
  out +=
      "\nGoals, assists, saves, shots, demos: per match. Rating: first → "
      "last read, change.\nStreak: the current run of wins (W) or losses "
      "(L).\n";
  return out;
}

std::string sessionsText(const Summary& summary, std::int64_t gapMinutes) {
  if (summary.sessions.empty()) return noMatches(summary);
  std::string out = overview(summary) + "\n\n";
  out += plural(summary.sessions.size(), "session", "sessions") +
         " (a gap of " +
         plural(static_cast<std::uint64_t>(gapMinutes), "minute", "minutes") +
         " or more starts a new one)\n\n";

  // The rating changes of all sessions line up as one column.
  RatingCells cells;
  std::size_t nameWidth = 0;
  for (const Session& session : summary.sessions) {
    for (const RatingChange& change : session.ratings) {
      cells.add(change.from, change.to, change.change());
      nameWidth = std::max(nameWidth,
                           textWidth(summary.playlists[change.playlist].name));
    }
  }
  std::vector<std::vector<std::string>> rows;
  rows.push_back({"Date", "Time", "Matches", "W–L", "Rating"});
  // Runs on across sessions and is not reset for each one, matching the order in which the loop
  // above added the changes.
  std::size_t cell = 0;
  for (const Session& session : summary.sessions) {
    std::string date = "?";
    std::string time = "?";
    if (session.start != kNoTime) {
      date = formatDate(session.start);
      time = clockSpan(session);
      // The row's date is that of the start, so a session that runs past midnight has its end date
      // added: "23:40–00:25 (2024-03-03)".
      if (formatDate(session.end) != date)
        time += " (" + formatDate(session.end) + ")";
    }
    std::vector<std::string> first = {
        date, time, std::to_string(session.matches),
        winLoss(session.wins, session.losses()), ""};
    if (session.ratings.empty()) first.back() = "-";
    for (std::size_t i = 0; i < session.ratings.size(); ++i) {
      std::string rating =
          padRight(summary.playlists[session.ratings[i].playlist].name,
                   nameWidth) +
          "  " + cells.cell(cell++);
      // The first rating shares the line with the session's date and result; each further one gets
      // a line of its own with the other four cells empty, so a session with three ratings takes
      // three lines.
      if (i == 0) {
        first.back() = std::move(rating);
        rows.push_back(first);
      } else {
        rows.push_back({"", "", "", "", std::move(rating)});
      }
    }
    // Without ratings the loop above adds nothing, so the session's only line is added here.
    if (session.ratings.empty()) rows.push_back(first);
  }
  out += table(rows, {Align::kLeft, Align::kLeft, Align::kRight, Align::kRight,
                      Align::kLeft});
  return out;
}

// The Steam ID goes before the file name, and of several files only the first is named; "?" stands
// in when there is neither.
std::string playerName(const PlayerReport& player) {
  if (player.steamId) return "Steam ID " + std::to_string(*player.steamId);
  return player.files.empty() ? std::string("?") : player.files.front();
}

nlohmann::ordered_json summaryJson(const Summary& summary,
                                   std::int64_t gapMinutes, bool withSessions) {
  Json j;
  j["matches"] = summary.overall.matches;
  j["skipped_rows"] = summary.skippedRows;
  j["first_match"] = timeJson(summary.firstTime);
  j["last_match"] = timeJson(summary.lastTime);
  // A gap of 0 leaves the key out; playersJson passes 0 because it writes the gap once, above the
  // list of players.
  if (gapMinutes > 0) j["gap_minutes"] = gapMinutes;
  j["latest_session"] = summary.sessions.empty()
                            ? Json(nullptr)
                            : sessionJson(summary, summary.sessions.back());
  Json playlists = Json::array();
  for (const PlaylistSummary& playlist : summary.playlists) {
    Json p;
    p["id"] = playlist.id;
    p["name"] = playlist.name;
    p["ranked"] = playlist.ranked;
    // Merges the figures into the playlist's own object, after its ID, name and ranked flag,
    // rather than nesting them. A key used on both sides would be overwritten by the figures'
    // value.
    p.update(figuresJson(playlist.figures));
    playlists.push_back(std::move(p));
  }
  j["playlists"] = std::move(playlists);
  j["overall"] = figuresJson(summary.overall);
  // The key is missing, not empty, when sessions are not asked for; latest_session is written
  // either way.
  if (withSessions) {
    Json sessions = Json::array();
    for (const Session& session : summary.sessions) {
      sessions.push_back(sessionJson(summary, session));
    }
    j["sessions"] = std::move(sessions);
  }
  return j;
}

nlohmann::ordered_json playersJson(const std::vector<PlayerReport>& players,
                                   std::int64_t gapMinutes, bool withSessions) {
  Json j;
  j["gap_minutes"] = gapMinutes;
  Json list = Json::array();
  for (const PlayerReport& player : players) {
    Json p;
    // A string: a Steam ID is past the integers a double holds exactly, and
    // scripts in some languages read every JSON number as one.
    p["steam_id"] =
        player.steamId ? Json(std::to_string(*player.steamId)) : Json(nullptr);
    p["files"] = player.files;
    // The summary's keys go directly into the player's object, so a new key in summaryJson must
    // not be named steam_id or files.
    p.update(summaryJson(player.summary, 0, withSessions));
    list.push_back(std::move(p));
  }
  j["players"] = std::move(list);
  return j;
}

}  // namespace vantrelo::report
