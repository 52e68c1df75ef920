// The HTML page: its style sheet (outputs/page/page.css) with the palette's
// colours, and each player's figures as the text report has them, with the
// rating chart drawn by its script. Cells carry data-field names so that
// what a browser shows can be checked against the JSON.
#include "outputs/html.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "outputs/chart_data.h"
#include "outputs/format.h"
#include "outputs/insights_chart.h"
#include "outputs/markup.h"
#include "outputs/page_files.h"
#include "outputs/palette.h"
#include "outputs/rating_chart_html.h"
#include "outputs/recent_html.h"
#include "outputs/trends_html.h"

namespace vantrelo::report {

namespace {

std::string eachViewTestedAlone() {
  return "Each playlist's view is tested on its own, so a player who looks "
         "at several views will see a pattern by chance more often than in " +
         familyLevelInReports() + ".";
}

// The switch's script, before the chart's: the views the address names are
// shown before any chart is drawn, so only the shown view's chart is.
std::string viewsScript() {
  return "<script>" + std::string(viewsScriptFile()) + "</script>\n";
}

std::string cell(const std::string& field, const std::string& text) {
  return "<td data-field=\"" + field + "\">" + escapeMarkup(text) + "</td>";
}

std::string ratingCells(const Figures& f) {
  if (!f.rating)
    return cell("rating-first", "-") + cell("rating-last", "-") +
           cell("rating-change", "") + cell("rating-peak", "-");
  return cell("rating-first", std::to_string(f.rating->first)) +
         cell("rating-last", std::to_string(f.rating->last)) +
         cell("rating-change", signedChange(f.rating->change())) +
         cell("rating-peak", std::to_string(f.rating->peak));
}

std::string statCells(const Figures& f) {
  std::string out;
  for (const Stat& stat : kStats)
    out +=
        cell(std::string(stat.key), perMatch(f.stats.*stat.value, f.matches));
  return out;
}

std::string figuresCells(const Figures& f) {
  return cell("matches", std::to_string(f.matches)) +
         cell("wins", std::to_string(f.wins)) +
         cell("losses", std::to_string(f.losses())) +
         cell("win-rate", winPercent(f.wins, f.matches)) + statCells(f) +
         cell("mvps", std::to_string(f.mvps)) + ratingCells(f) +
         cell("streak", streakText(f.streak));
}

// `allRow`: an "All playlists" row after the playlists' own; a playlist's
// view has its one row alone.
std::string playlistTable(const Summary& summary, bool allRow) {
  std::string out =
      "<div class=\"scroll\"><table class=\"playlists\"><thead><tr>"
      "<th>Playlist</th><th>Matches</th><th>W</th><th>L</th><th>Win %</th>";
  for (const Stat& stat : kStats)
    out += "<th>" + std::string(stat.heading) + "</th>";
  out +=
      "<th>MVPs</th><th>First rating</th><th>Last</th><th>Change</th>"
      "<th>Peak</th><th>Streak</th></tr></thead><tbody>\n";
  for (const PlaylistSummary& playlist : summary.playlists) {
    out += "<tr data-playlist=\"" + std::to_string(playlist.id) + "\"><td>" +
           escapeMarkup(playlist.name) + "</td>" +
           figuresCells(playlist.figures) + "</tr>\n";
  }
  if (allRow) {
    out += "<tr data-playlist=\"all\"><td>All playlists</td>" +
           figuresCells(summary.overall) + "</tr>\n";
  }
  return out + "</tbody></table></div>\n<p class=\"note\">" + statNames() +
         ": per match. Rating: the first and last read, the change, the "
         "peak.</p>\n";
}

std::string sessionsTable(const Summary& summary) {
  const std::size_t shown = std::min(kLatestSessions, summary.sessions.size());
  std::string out = "<h3>Recent sessions</h3>\n";
  out +=
      "<div class=\"scroll\"><table class=\"sessions\"><thead><tr><th>When</th>"
      "<th>Matches</th><th>W–L</th><th>Rating</th></tr></thead><tbody>\n";
  for (std::size_t i = 0; i < shown; ++i) {
    const Session& session = summary.sessions[summary.sessions.size() - 1 - i];
    std::string ratings;
    for (const RatingChange& change : session.ratings) {
      if (!ratings.empty()) ratings += "<br>";
      ratings += escapeMarkup(summary.playlist(change.playlistId).name) + " " +
                 std::to_string(change.from) + " → " +
                 std::to_string(change.to) + " (" +
                 signedChange(change.change()) + ")";
    }
    out += "<tr>" + cell("when", sessionWhen(session)) +
           cell("matches", std::to_string(session.matches)) +
           cell("record", winLoss(session.wins, session.losses())) +
           "<td data-field=\"ratings\">" + (ratings.empty() ? "-" : ratings) +
           "</td></tr>\n";
  }
  out += "</tbody></table></div>\n";
  if (summary.sessionStarts.size() > shown) {
    out += "<p class=\"note\">" +
           plural(summary.sessionStarts.size(), "session", "sessions") +
           " in all; the latest " + std::to_string(shown) + " shown.</p>\n";
  }
  return out;
}

std::string streaks(const Figures& overall) {
  const Streak& s = overall.streak;
  return "<h3>Streaks</h3>\n<p data-field=\"streaks\">Current streak: "
         "<strong class=\"" +
         std::string(s.win ? "win" : "loss") + "\">" +
         plural(s.length, s.win ? "win" : "loss", s.win ? "wins" : "losses") +
         " in a row</strong>. Longest: " +
         plural(s.longestWins, "win", "wins") + " in a row, " +
         plural(s.longestLosses, "loss", "losses") + " in a row.</p>\n";
}

// `viewed`: the player's page has a view per playlist, each tested alone.
std::string insightsSection(const Summary& summary, bool viewed) {
  const Figures& overall = summary.overall;
  const double rate =
      static_cast<double>(overall.wins) / static_cast<double>(overall.matches);
  std::string out = "<section class=\"insights\" data-field=\"insights\">\n";
  for (const InsightTable& table : summary.insights) {
    out += "<figure class=\"insight\"" + attr("data-insight", table.name()) +
           ">\n<figcaption>" + escapeMarkup(table.title()) + "</figcaption>\n";
    if (!table.groups.empty()) {
      out += insightChartSvg(table, rate);
    }
    out += "<p class=\"verdict\">" + escapeMarkup(verdictText(table)) +
           "</p>\n</figure>\n";
  }
  return "<h3>Insights</h3>\n<p class=\"note\">Win rate by what came "
         "before and when. Bar: the win rate; whisker: its 95% range; dashed "
         "line: your win rate over all these matches. Grey: fewer than " +
         std::to_string(kMinTestedMatches) + " matches, " +
         std::string(kTooSmallToWeigh) + ".</p>\n" + out +
         "</section>\n<p class=\"note\">" + escapeMarkup(kWhatAPatternMeans) +
         (viewed ? " " + escapeMarkup(eachViewTestedAlone()) : "") + "</p>\n";
}

// A view's parts drawn apart from its figures: the rating chart, appended
// straight to the page (a long career's points are most of it), its recent
// form and its trends (all playlists' lists, or the one playlist's tables
// and charts), and whether its playlists table ends with an "All
// playlists" row.
struct ViewParts {
  std::function<void(std::string&)> appendChart;
  std::string recent;
  std::string trends;
  bool allRow = true;
};

// One view's figures: the headline, the Now line, the chart, recent form
// (what a returning player looks for first), the playlists, the streaks,
// the insights, the trends and the recent sessions.
void appendViewBody(std::string& out, const Summary& summary,
                    const ViewParts& parts, LocalTime now,
                    std::chrono::minutes gap, bool viewed) {
  const Figures& overall = summary.overall;
  out += "<p class=\"record\" data-field=\"record\">" +
         escapeMarkup(overview(summary)) + ": <strong>" +
         plural(overall.wins, "win", "wins") + ", " +
         plural(overall.losses(), "loss", "losses") + "</strong> (" +
         winPercent(overall.wins, overall.matches) + " won)</p>\n";
  if (const auto note = nowNote(summary, now, gap)) {
    out += "<p class=\"now\" data-field=\"now\">" +
           escapeMarkup(nowText(summary, *note)) + "</p>\n";
  }
  parts.appendChart(out);
  out += parts.recent;
  out += "<h3>Playlists</h3>\n" + playlistTable(summary, parts.allRow);
  out += streaks(overall);
  out += insightsSection(summary, viewed);
  out += parts.trends;
  out += sessionsTable(summary);
}

// The whole history's chart, with every point the page draws when it
// carries them.
ViewParts allPlaylistsParts(const PlayerReport& player, std::string recent,
                            std::string trends, bool points,
                            const TextSpill& spill) {
  return {[&player, points, &spill](std::string& out) {
            appendRatingChartFigure(out, player, points, spill);
          },
          std::move(recent), std::move(trends)};
}

// A playlist's Recent form section: a summary of one playlist holds that
// playlist's alone.
std::string playlistRecent(const Summary& summary, std::string_view id) {
  std::string out;
  for (const PlaylistRecent& recent : summary.recent) {
    out += recentSection(recent, id);
  }
  return out;
}

// A playlist's Trends section, when it has matches enough: a summary of one
// playlist holds that playlist's trends alone.
std::string playlistTrends(const Summary& summary) {
  std::string out;
  for (const PlaylistTrends& trends : summary.trends) {
    out += trendsSection(trends);
  }
  return out;
}

// A page of one playlist: its Trends, or the text's line saying it has too
// few matches for them yet.
std::string onePlaylistTrends(const Summary& summary) {
  const std::string trends = playlistTrends(summary);
  return trends.empty() ? tooFewTrendsSection(summary) : trends;
}

// A view's tab and panel ids: the player's place on the page and the view's
// in the switch, never a value from a log.
std::string viewId(std::size_t player, std::size_t view) {
  return "view-" + std::to_string(player) + "-" + std::to_string(view);
}

// A view's name and size, as its tab and its heading give them:
// "Ranked Doubles · 60 matches".
std::string viewTitle(const ViewOf& view) {
  const std::optional<std::int32_t> id = view.key.playlistId();
  const std::string name =
      id ? view.summary->playlist(*id).name : "All playlists";
  return name + " · " +
         plural(view.summary->overall.matches, "match", "matches");
}

// What each kind of view draws apart from its figures: all playlists' chart
// with every point the page draws, and the list of every playlist's trends;
// a playlist's chart drawn from those points, and its own trends.
// `id`: the view's panel's, which its parts' own ids start with.
ViewParts viewParts(const PlayerReport& player, const ViewOf& view,
                    const std::string& id, bool points,
                    const TextSpill& spill) {
  if (view.key.isAll()) {
    const std::string key = chartKey(player);
    return allPlaylistsParts(
        player, allRecentSection(*view.summary, key, id + "-recent"),
        allTrendsSection(*view.summary, key), points, spill);
  }
  return {[figure = viewChartFigure(player, view)](std::string& page) {
            page += figure;
          },
          playlistRecent(*view.summary, id + "-recent"),
          playlistTrends(*view.summary), false};
}

// The switch: a tab per view, all playlists first and shown. Without
// scripts the page's style sheet hides it and shows every view instead.
std::string viewSwitch(const std::vector<ViewOf>& views, std::size_t place) {
  std::string out =
      "<div class=\"views\" role=\"tablist\" aria-label=\"Playlist\">\n";
  for (std::size_t i = 0; i < views.size(); ++i) {
    const bool shown = i == 0;
    out += "<button type=\"button\" role=\"tab\"" +
           attr("id", viewId(place, i) + "-tab") +
           attr("aria-controls", viewId(place, i)) +
           attr("aria-selected", shown ? "true" : "false") +
           attr("tabindex", shown ? "0" : "-1") +
           attr("data-view", views[i].key.name()) + ">" +
           escapeMarkup(viewTitle(views[i])) + "</button>\n";
  }
  return out + "</div>\n";
}

// A view's overlay address as a read-only field with a copy button and the
// line that says it was copied; the views script puts the served page's
// origin before the path.
std::string overlayField(const PlayerReport& player, const ViewKey& key,
                         const std::string& route) {
  if (route.empty()) return {};
  std::vector<std::string> query;
  if (const auto part = key.query()) query.push_back(*part);
  if (player.steamId)
    query.push_back("steam_id=" + std::to_string(*player.steamId));
  std::string path = route;
  for (std::size_t i = 0; i < query.size(); ++i)
    path += (i == 0 ? "?" : "&") + query[i];
  return "<p class=\"overlay-address\"><label>Stream overlay of " +
         std::string(key.isAll() ? "all playlists" : "this playlist") +
         " <input type=\"text\" readonly" + attr("value", path) +
         attr("data-path", path) +
         "></label> <button type=\"button\" class=\"copy\">Copy</button> "
         "<span class=\"copied\" role=\"status\"></span></p>\n";
}

// Every view of a player with more than one playlist, one panel each, the
// first shown.
void appendViewPanels(std::string& out, const PlayerReport& player,
                      const std::vector<ViewOf>& views, std::size_t place,
                      LocalTime now, std::chrono::minutes gap,
                      const PageAdditions& additions, const TextSpill& spill) {
  out += viewSwitch(views, place);
  for (std::size_t i = 0; i < views.size(); ++i) {
    const ViewOf& view = views[i];
    out += "<div class=\"view\" role=\"tabpanel\"" +
           attr("id", viewId(place, i)) +
           attr("aria-labelledby", viewId(place, i) + "-tab") +
           attr("data-view", view.key.name()) + (i == 0 ? "" : " hidden") +
           ">\n<h3 class=\"view-title\">" + escapeMarkup(viewTitle(view)) +
           "</h3>\n" + overlayField(player, view.key, additions.overlay);
    appendViewBody(
        out, *view.summary,
        viewParts(player, view, viewId(place, i), additions.chartPoints, spill),
        now, gap, true);
    out += "</div>\n";
  }
}

void appendPlayerSection(std::string& out, const PlayerReport& player,
                         std::size_t place, LocalTime now,
                         std::chrono::minutes gap,
                         const PageAdditions& additions,
                         const TextSpill& spill) {
  const Summary& summary = player.summary;
  const bool viewed = player.views.size() > 1;
  out += "<section class=\"player\"";
  if (player.steamId) {
    out += " data-steam-id=\"" + std::to_string(*player.steamId) + "\"";
  }
  // Its key names its choices in the address: a view, a period.
  out += attr("data-key", chartKey(player));
  out += ">\n<h2>" + escapeMarkup(playerName(player)) +
         "</h2>\n<p class=\"files\">";
  for (std::size_t i = 0; i < player.files.size(); ++i) {
    out += (i > 0 ? ", " : "") + escapeMarkup(player.files[i]);
  }
  out += "</p>\n";
  if (summary.overall.matches == 0) {
    std::string none = noMatches(summary);
    none.pop_back();  // its line end
    out += "<p class=\"record\">" + escapeMarkup(none) + "</p>\n</section>\n";
    return;
  }
  if (viewed) {
    appendViewPanels(out, player, viewsOf(player), place, now, gap, additions,
                     spill);
  } else {
    // One playlist: its card, which a casual match would not disturb.
    if (player.views.size() == 1)
      out += overlayField(player, player.views[0].key, additions.overlay);
    appendViewBody(
        out, summary,
        allPlaylistsParts(
            player, playlistRecent(summary, viewId(place, 0) + "-recent"),
            onePlaylistTrends(summary), additions.chartPoints, spill),
        now, gap, false);
  }
  out += "</section>\n";
}

}  // namespace

std::string reportHtml(const std::vector<PlayerReport>& players, LocalTime now,
                       std::chrono::minutes gap, const PageAdditions& additions,
                       const TextSpill& spill) {
  std::string page =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, "
      "initial-scale=1\">\n<title>Vantrelo match report</title>\n";
  page += colourProperties(palette::kPageProperties) +
          styleElement(pageStyle()) + ratingChartStyles() + additions.head +
          "</head>\n<body>\n<main>\n<h1>Vantrelo match report</h1>\n";
  if (players.empty()) {
    page += "<p class=\"record\" data-field=\"record\">No matches yet.</p>\n";
  }
  for (std::size_t i = 0; i < players.size(); ++i) {
    appendPlayerSection(page, players[i], i, now, gap, additions, spill);
  }
  page += "</main>\n" + viewsScript() + ratingChartScripts() + additions.body +
          "</body>\n</html>\n";
  return page;
}

}  // namespace vantrelo::report
