// Reading the players again and keeping what can be shown: the reports, the
// charts' points under a tag that names them, and what each overlay card
// needs.
#include "serve/served_figures.h"

#include <algorithm>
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

// A report's rating points, once in the charts' text, which is then their
// only copy: each playlist stays, with no point, so the page still knows
// which have a chart.
void dropPoints(PlayerReport& report) {
  for (auto& [id, points] : report.summary.ratings) points = {};
}

}  // namespace

ServedFigures::ServedFigures(std::vector<std::string> files,
                             std::vector<fs::path> folders,
                             ReadSettings settings, ReadNotices& notices)
    : files_(std::move(files)),
      folders_(std::move(folders)),
      settings_(std::move(settings)),
      notices_(notices),
      chart_(std::make_shared<const Tagged>(
          tagged(chartsJson(std::vector<PlayerReport>{})))) {
  settings_.keepRatings = true;
  settings_.views = true;
  settings_.allSessions = false;
  keep();
}

bool ServedFigures::read(std::stop_token stop) {
  const std::vector<Player> players = playersIn(files_, folders_);
  std::vector<PlayerRead> read =
      readPlayers(players, settings_, notices_, stop);
  // Where each player's figures come from: this read, or the last that
  // worked (an index into reports_), or nowhere.
  std::vector<std::string> keys;
  std::vector<Source> from;
  std::map<std::string, std::string> failing;
  bool settled = true;
  for (std::size_t i = 0; i < players.size(); ++i) {
    std::string key = keyOf(players[i]);
    Source source{read[i].report ? &*read[i].report : nullptr, {}};
    if (!source.report) {
      const std::string& why = read[i].failure;
      failing[key] = why;
      const auto kept = std::find(keys_.begin(), keys_.end(), key);
      const bool haveKept = kept != keys_.end();
      if (haveKept) {
        source.kept = static_cast<std::size_t>(kept - keys_.begin());
        source.report = &reports_[*source.kept];
      }
      if (!stillFailing(key, why)) {
        settled = false;
      } else if (named_.insert(key).second) {
        notices_.unreadable(why + (haveKept ? " (its last figures stay)" : ""));
      }
    }
    if (!source.report) continue;
    keys.push_back(std::move(key));
    from.push_back(source);
  }
  std::erase_if(named_,
                [&](const auto& key) { return !failing.contains(key); });
  keepChart(from);
  std::vector<PlayerReport> reports;
  reports.reserve(from.size());
  for (const Source& source : from) {
    reports.push_back(std::move(*source.report));
    dropPoints(reports.back());
  }
  keys_ = std::move(keys);
  reports_ = std::move(reports);
  failing_ = std::move(failing);
  keep();
  return settled;
}

// Whether the log failed at the last read too, for the same reason: then it
// stays unreadable rather than being caught in a moment's change.
bool ServedFigures::stillFailing(const std::string& key,
                                 const std::string& why) const {
  const auto before = failing_.find(key);
  return before != failing_.end() && before->second == why;
}

// The charts' text of the players `from`: a report just read writes its
// entry, one kept from before has its entry copied from the text before.
void ServedFigures::keepChart(const std::vector<Source>& from) {
  std::vector<ChartSpan> spans;
  std::string text =
      chartsJson(from.size(), [&](std::size_t i, std::string& out) {
        const std::size_t begin = out.size();
        if (const auto kept = from[i].kept) {
          out.append(chart_->text, chartSpans_[*kept].begin,
                     chartSpans_[*kept].size);
        } else {
          appendChartEntry(out, *from[i].report);
        }
        spans.push_back({begin, out.size() - begin});
      });
  chart_ = std::make_shared<const Tagged>(tagged(std::move(text)));
  chartSpans_ = std::move(spans);
}

// What the reports give that does not depend on the time it is shown at.
void ServedFigures::keep() {
  const std::chrono::minutes gap = settings_.gap;
  cards_.clear();
  unplayed_.clear();
  unplayedCards_.clear();
  for (const PlayerReport& report : reports_) {
    PlayerReport& none = unplayed_.emplace_back();
    none.steamId = report.steamId;
    none.files = report.files;
    none.summary = noMatchFigures(report, gap);
    unplayedCards_.push_back(cardSource(none.steamId, none.summary));
  }
  for (const PlayerReport& report : reports_) {
    for (const ViewOf& view : viewsOf(report)) cards_[view.key];
  }
  for (auto& [key, each] : cards_) {
    for (std::size_t i = 0; i < reports_.size(); ++i) {
      const Summary* view = viewFigures(reports_[i], key);
      each.push_back(
          cardSource(reports_[i].steamId, view ? *view : unplayed_[i].summary));
    }
  }
}

// The JSON and the overlay cards of a view.
ViewPages ServedFigures::viewPages(const std::vector<PlayerReport>& reports,
                                   const std::vector<CardSource>& cards,
                                   LocalTime now, const ViewKey& key) const {
  const std::chrono::minutes gap = settings_.gap;
  ViewPages view;
  view.json = tagged(jsonText(playersJson(reports, gap, false, now, key)));
  const std::string script = liveScript("", "#card");
  for (std::size_t i = 0; i < CardLines::kSets; ++i) {
    view.overlays[i] = overlays(cards, now, gap, script, CardLines::at(i));
  }
  return view;
}

std::shared_ptr<const Pages> ServedFigures::render(LocalTime now) {
  const std::chrono::minutes gap = settings_.gap;
  auto pages = std::make_shared<Pages>();
  // The charts' points only in /chart.json, where the page's script finds
  // them.
  const PageAdditions additions{
      .head = kNoIcon,
      .body = liveScript(routeInfo(Route::kReportJson).path, "main",
                         routeInfo(Route::kChartJson).path),
      .overlay = std::string(routeInfo(Route::kOverlay).path),
      .chartPoints = false};
  pages->page = reportHtml(reports_, now, gap, additions);
  pages->chart = chart_;
  for (const auto& [key, cards] : cards_) {
    pages->views.emplace(key, viewPages(reports_, cards, now, key));
  }
  pages->unplayed = viewPages(unplayed_, unplayedCards_, now, ViewKey::all());
  current_ = currentAt(now);
  return pages;
}

bool ServedFigures::stale(LocalTime now) const {
  return currentAt(now) != current_;
}

std::vector<bool> ServedFigures::currentAt(LocalTime now) const {
  std::vector<bool> current;
  // A playlist's session can end before the whole history's does.
  for (const auto& [key, cards] : cards_) {
    for (const CardSource& card : cards) {
      current.push_back(sessionCurrent(card, now, settings_.gap));
    }
  }
  return current;
}

}  // namespace vantrelo::report
