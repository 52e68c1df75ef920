// --serve: a look at the logs' files every second on a worker thread; when
// they changed, the players read and rendered again as the page, the JSON
// and the overlay cards, and published whole, while the server's thread
// answers from the pages published before. The page, the JSON and the cards
// are also rendered again when a session starts or stops being current,
// which no file shows: the cards and the page's note on the next match
// follow it.
#include "serve/serve_report.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <system_error>
#include <utility>
#include <vector>

#include "outputs/chart_data.h"
#include "outputs/html.h"
#include "outputs/json_output.h"
#include "outputs/live_script.h"
#include "outputs/overlay.h"
#include "read/find_logs.h"
#include "serve/our_server.h"
#include "serve/watch.h"
#include "serve/worker_loop.h"
#include "text/utf8.h"

namespace vantrelo::report {

namespace fs = std::filesystem;

namespace {

constexpr std::chrono::seconds kLookEvery{1};

// A player across reads: by Steam ID, or by the one file named.
std::string keyOf(const Player& player) {
  return player.steamId ? std::to_string(*player.steamId)
                        : player.sources.front().name;
}

// The figures served: each player's from the last read of their logs that
// worked, so a log held for a moment (or caught mid-merge) costs nothing.
class ServedFigures {
 public:
  ServedFigures(const ServeSettings& settings, std::vector<fs::path> folders,
                ReadNotices& notices)
      : settings_(settings), folders_(std::move(folders)), notices_(notices) {
    settings_.read.keepRatings = true;
    render({});
  }

  // False while a log that could not be read may read at the next try; a
  // log still unreadable then is named once and waited on no longer.
  // Throws when a log the player named cannot be read; what was read stays.
  bool read(std::stop_token stop);

  std::shared_ptr<const Pages> publish(LocalTime now);

  // Whether a session started or stopped being current since the last
  // publish, with no file changed.
  bool cardsStale(LocalTime now) const { return currentAt(now) != current_; }

 private:
  bool stillFailing(const std::string& key, const std::string& why);
  void render(const std::vector<PlayerReport>& reports);
  std::vector<bool> currentAt(LocalTime now) const;
  PageAdditions pageAdditions() const;

  ServeSettings settings_;
  std::vector<fs::path> folders_;
  ReadNotices& notices_;
  std::map<std::string, PlayerReport> lastRead_;
  std::map<std::string, std::string> failing_;  // key: why, at the last read
  std::set<std::string> named_;                 // failing and said so
  std::vector<PlayerReport> reports_;
  std::string chart_;
  std::string chartTag_;
  std::vector<CardSource> cards_;
  std::vector<bool> current_;
};

bool ServedFigures::read(std::stop_token stop) {
  const std::vector<Player> players = playersIn(settings_.files, folders_);
  std::vector<PlayerRead> read =
      readPlayers(players, settings_.read, notices_, stop);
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
  render(reports);
  return settled;
}

// Whether the log failed at the last read too, for the same reason: then it
// stays unreadable rather than being caught in a moment's change.
bool ServedFigures::stillFailing(const std::string& key,
                                 const std::string& why) {
  const auto before = failing_.find(key);
  return before != failing_.end() && before->second == why;
}

// The figures of a read; the page and the JSON wait for the time they are
// published at, since a current session's note depends on it.
void ServedFigures::render(const std::vector<PlayerReport>& reports) {
  std::string chart = chartsJson(reports);
  // The tag names the points: the same points, the same tag, so a browser
  // holding them is answered 304 after a read that changed nothing.
  chartTag_ = "\"" + std::to_string(std::hash<std::string>{}(chart)) + "-" +
              std::to_string(chart.size()) + "\"";
  chart_ = std::move(chart);
  std::vector<CardSource> cards;
  for (const PlayerReport& report : reports) {
    cards.push_back(cardSource(report));
  }
  reports_ = reports;
  cards_ = std::move(cards);
}

PageAdditions ServedFigures::pageAdditions() const {
  return {kNoIcon, liveScript(routeInfo(Route::kReportJson).path, "main",
                              {std::string(routeInfo(Route::kChartJson).path),
                               chartTag_})};
}

std::shared_ptr<const Pages> ServedFigures::publish(LocalTime now) {
  const std::chrono::minutes gap = settings_.read.gap;
  auto pages = std::make_shared<Pages>();
  pages->page = reportHtml(reports_, now, gap, pageAdditions());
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

std::vector<bool> ServedFigures::currentAt(LocalTime now) const {
  std::vector<bool> current;
  for (const CardSource& card : cards_) {
    current.push_back(sessionCurrent(card, now, settings_.read.gap));
  }
  return current;
}

std::string shownPath(const fs::path& path) {
  std::error_code error;
  const fs::path absolute = fs::absolute(path, error);
  return pathText(error ? path : absolute.lexically_normal());
}

void printServing(std::ostream& out, std::uint16_t port,
                  const std::vector<fs::path>& folders,
                  const std::vector<std::string>& files, bool brief) {
  out << "Serving " << localUrl(port) << " (Ctrl+C stops)\n";
  if (brief) {
    out.flush();
    return;
  }
  out << "Stream overlay: " << localUrl(port, Route::kOverlay) << "\n";
  for (const fs::path& folder : folders) {
    std::error_code error;
    out << "Watching " << shownPath(folder) << " for match logs"
        << (fs::is_directory(folder, error) ? "" : " (not there yet)") << "\n";
  }
  for (const std::string& file : files) {
    out << "Watching " << shownPath(pathFromText(file)) << "\n";
  }
  out.flush();
}

// The port taken: by another vantrelo-report, or by anything else.
ServeResult portTaken(const PortError& error) {
  if (ourServerAnswers(error.port())) {
    return {ServeEnd::kPortHeldByUs, error.what()};
  }
  return {ServeEnd::kPortHeldByOther, error.what()};
}

}  // namespace

int exitStatus(const ServeResult& result) {
  switch (result.end) {
    case ServeEnd::kStopped:
      return 0;
    case ServeEnd::kPortHeldByUs:
    case ServeEnd::kPortHeldByOther:
      return kUsageExit;
    case ServeEnd::kFailed:
      break;
  }
  return 1;
}

ServeResult serveReport(const ServeSettings& settings, std::ostream& out,
                        std::ostream& err, const ServeHooks& hooks) {
  try {
    const std::vector<fs::path> folders =
        searchFolders(settings.files, settings.dataDir, true);
    ReadNotices notices(err, ReadNotices::Repeat::kOnce, hooks.quiet);
    ServedFigures figures(settings, folders, notices);
    // Listening first: a port that cannot be had is said before anything.
    Server server(settings.port, figures.publish(localNow()), settings.limits);
    std::stop_token stopping;  // the look's under way
    Watcher watcher(
        WatchList{watchedFolders(settings.files, folders),
                  namedPaths(settings.files)},
        [&] { return figures.read(stopping); },
        [&](const std::string& why) {
          if (stopping.stop_requested()) return;
          notices.unreadable(why +
                             " (the last figures read stay; trying again)");
        });
    const auto look = [&](std::stop_token stop) {
      stopping = stop;
      const bool read = watcher.check() == Watcher::Result::kRebuilt;
      const LocalTime now = localNow();
      if (stop.stop_requested()) return;
      if (read || figures.cardsStale(now)) server.publish(figures.publish(now));
    };
    look({});
    printServing(out, server.port(), folders, settings.files, hooks.brief);
    if (hooks.listening) hooks.listening(localUrl(server.port()));
    // Last, so it ends first: a read under way stops before what it uses.
    WorkerLoop worker(kLookEvery, look);
    server.run(Server::Signals::kStop);
    return {ServeEnd::kStopped, {}};
  } catch (const PortError& e) {
    return portTaken(e);
  } catch (const std::exception& e) {
    return {ServeEnd::kFailed, e.what()};
  }
}

}  // namespace vantrelo::report
