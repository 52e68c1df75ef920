// Reading the players again and keeping what can be shown: the reports, the
// charts' points under a tag that names them, and what each overlay card
// needs.
#include "serve/served_figures.h"

#include <functional>
#include <utility>

#include "outputs/chart_data.h"
#include "outputs/html.h"
#include "outputs/json_output.h"
#include "outputs/live_script.h"
#include "read/find_logs.h"

namespace vantrelo::report {

namespace fs = std::filesystem;

namespace {

std::string keyOf(const Player& player) {
  return playerKey(player.steamId, {player.sources.front().name});
}

// The tag names the points: the same points, the same tag, so a browser
// holding them is answered 304 after a read that changed nothing.
std::string tagOf(const std::string& chart) {
  return "\"" + std::to_string(std::hash<std::string>{}(chart)) + "-" +
         std::to_string(chart.size()) + "\"";
}

}  // namespace

ServedFigures::ServedFigures(std::vector<std::string> files,
                             std::vector<fs::path> folders,
                             ReadSettings settings, ReadNotices& notices)
    : files_(std::move(files)),
      folders_(std::move(folders)),
      settings_(std::move(settings)),
      notices_(notices) {
  settings_.keepRatings = true;
  settings_.views = true;
  settings_.allSessions = false;
  keep({});
}

bool ServedFigures::read(std::stop_token stop) {
  const std::vector<Player> players = playersIn(files_, folders_);
  std::vector<PlayerRead> read =
      readPlayers(players, settings_, notices_, stop);
  std::map<std::string, PlayerReport> lastRead;
  std::map<std::string, std::string> failing;
  std::vector<PlayerReport> reports;
  bool settled = true;
  for (std::size_t i = 0; i < players.size(); ++i) {
    const std::string key = keyOf(players[i]);
    if (read[i].report) {
      reports.push_back(*read[i].report);
      lastRead[key] = std::move(*read[i].report);
      continue;
    }
    const std::string& why = read[i].failure;
    failing[key] = why;
    const auto kept = lastRead_.find(key);
    const bool haveKept = kept != lastRead_.end();
    if (!stillFailing(key, why)) {
      settled = false;
    } else if (named_.insert(key).second) {
      notices_.unreadable(why + (haveKept ? " (its last figures stay)" : ""));
    }
    if (haveKept) {
      reports.push_back(kept->second);
      lastRead[key] = std::move(kept->second);
    }
  }
  std::erase_if(named_,
                [&](const auto& key) { return !failing.contains(key); });
  lastRead_ = std::move(lastRead);
  failing_ = std::move(failing);
  keep(reports);
  return settled;
}

// Whether the log failed at the last read too, for the same reason: then it
// stays unreadable rather than being caught in a moment's change.
bool ServedFigures::stillFailing(const std::string& key,
                                 const std::string& why) const {
  const auto before = failing_.find(key);
  return before != failing_.end() && before->second == why;
}

// What a read gives that does not depend on the time it is shown at.
void ServedFigures::keep(const std::vector<PlayerReport>& reports) {
  std::string chart = chartsJson(reports);
  std::vector<CardSource> cards;
  std::set<std::int32_t> ids;
  for (const PlayerReport& report : reports) {
    cards.push_back(cardSource(report));
    for (const PlaylistView& view : report.views) ids.insert(view.playlistId);
  }
  unplayed_ = 0;
  while (ids.contains(unplayed_)) ++unplayed_;
  ids.insert(unplayed_);
  std::map<std::int32_t, std::vector<CardSource>> playlistCards;
  for (const std::int32_t id : ids) {
    std::vector<CardSource>& each = playlistCards[id];
    for (const PlayerReport& report : reports) {
      Summary none;
      each.push_back(cardSource(
          report.steamId, playlistFigures(report, id, settings_.gap, none)));
    }
  }
  chartTag_ = tagOf(chart);
  chart_ = std::move(chart);
  cards_ = std::move(cards);
  playlistCards_ = std::move(playlistCards);
  reports_ = reports;
}

// The JSON and the overlay cards of the whole history, or of `playlist`.
ViewPages ServedFigures::viewPages(const std::vector<CardSource>& cards,
                                   LocalTime now,
                                   std::optional<std::int32_t> playlist) const {
  const std::chrono::minutes gap = settings_.gap;
  ViewPages view;
  view.json = jsonText(playersJson(reports_, gap, false, now, playlist));
  const std::string script = liveScript("", "#card");
  Overlays plain = overlays(cards, now, gap, script);
  view.overlay = std::move(plain.latest);
  view.overlays = std::move(plain.bySteamId);
  Overlays noted = overlays(cards, now, gap, script, true);
  view.notedOverlay = std::move(noted.latest);
  view.notedOverlays = std::move(noted.bySteamId);
  return view;
}

std::shared_ptr<const Pages> ServedFigures::render(LocalTime now) {
  const std::chrono::minutes gap = settings_.gap;
  auto pages = std::make_shared<Pages>();
  const PageAdditions additions{
      kNoIcon,
      liveScript(routeInfo(Route::kReportJson).path, "main",
                 {std::string(routeInfo(Route::kChartJson).path), chartTag_}),
      std::string(routeInfo(Route::kOverlay).path)};
  pages->page = reportHtml(reports_, now, gap, additions);
  pages->chart = chart_;
  pages->chartTag = chartTag_;
  pages->all = viewPages(cards_, now, std::nullopt);
  for (const auto& [id, cards] : playlistCards_) {
    ViewPages view = viewPages(cards, now, id);
    if (id == unplayed_) {
      pages->unplayed = std::move(view);
    } else {
      pages->playlists.emplace(id, std::move(view));
    }
  }
  current_ = currentAt(now);
  return pages;
}

bool ServedFigures::stale(LocalTime now) const {
  return currentAt(now) != current_;
}

std::vector<bool> ServedFigures::currentAt(LocalTime now) const {
  std::vector<bool> current;
  for (const CardSource& card : cards_) {
    current.push_back(sessionCurrent(card, now, settings_.gap));
  }
  // A playlist's session can end before the whole history's does.
  for (const auto& [id, cards] : playlistCards_) {
    for (const CardSource& card : cards) {
      current.push_back(sessionCurrent(card, now, settings_.gap));
    }
  }
  return current;
}

}  // namespace vantrelo::report
