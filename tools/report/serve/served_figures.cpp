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

// A player across reads: by Steam ID, or by the one file named.
std::string keyOf(const Player& player) {
  return player.steamId ? std::to_string(*player.steamId)
                        : player.sources.front().name;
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
  for (const PlayerReport& report : reports) {
    cards.push_back(cardSource(report));
  }
  chartTag_ = tagOf(chart);
  chart_ = std::move(chart);
  cards_ = std::move(cards);
  reports_ = reports;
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
  pages->json = jsonText(playersJson(reports_, gap, false, now));
  pages->chart = chart_;
  pages->chartTag = chartTag_;
  const std::string script = liveScript("", "#card");
  Overlays cards = overlays(cards_, now, gap, script);
  pages->overlay = std::move(cards.latest);
  pages->overlays = std::move(cards.bySteamId);
  Overlays noted = overlays(cards_, now, gap, script, true);
  pages->notedOverlay = std::move(noted.latest);
  pages->notedOverlays = std::move(noted.bySteamId);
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
  return current;
}

}  // namespace vantrelo::report
