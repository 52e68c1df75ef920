// --serve: a look at the logs' files every second on the server's thread;
// when they changed, the players found, read and rendered again as the page,
// the JSON and the overlay cards, and published whole. All are also rendered
// again when a session starts or stops being current, which no file shows:
// the cards and the page's note on the next match follow it.
#include "serve/live.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <system_error>
#include <utility>
#include <vector>

#include "figures/collect.h"
#include "log_files.h"
#include "outputs/chart_data.h"
#include "outputs/html.h"
#include "outputs/json_output.h"
#include "outputs/live_script.h"
#include "outputs/overlay.h"
#include "read/find_logs.h"
#include "serve/problems_once.h"
#include "serve/serve.h"
#include "serve/watch.h"
#include "text/utf8.h"

namespace vantrelo::report {

namespace fs = std::filesystem;

namespace {

static_assert(kDefaultPort == Server::kDefaultPort);

constexpr std::chrono::seconds kLookEvery{1};
// Unreadable rows reported per file, as in the other modes.
constexpr std::uint64_t kProblemsShown = 20;

// What the logs say that a player should hear, each thing once however
// often the logs are read again.
class Messages {
 public:
  Messages(std::ostream& err, bool quiet) : err_(err), quiet_(quiet) {}

  ProblemSink sink() {
    return [this](const Problem& problem) {
      if (quiet_ ||
          !once_.firstTime(problem.file, problem.line, problem.message)) {
        return;
      }
      if (shown_[problem.file]++ < kProblemsShown) {
        err_ << kProgram << ": " << problem.file << ":" << problem.line
             << ": skipped: " << problem.message << "\n";
      } else {
        ++unshown_[problem.file];
      }
    };
  }

  void afterRead(const std::vector<PlayerReport>& reports,
                 const Filter& filter) {
    if (quiet_) return;
    for (const auto& [file, count] : unshown_) {
      err_ << kProgram << ": " << file << ": " << count
           << " more unreadable rows skipped\n";
    }
    unshown_.clear();
    for (const std::string& wanted : unmatchedByAll(reports, filter)) {
      if (unmatched_.insert(wanted).second) {
        err_ << kProgram << ": no match in playlist \"" << wanted << "\" yet\n";
      }
    }
    err_.flush();
  }

  void failed(const std::string& why) {
    if (quiet_) return;
    err_ << kProgram << ": " << why
         << " (the last figures read stay; trying again)" << std::endl;
  }

 private:
  std::ostream& err_;
  bool quiet_;
  ProblemsOnce once_;
  std::map<std::string, std::uint64_t> shown_;
  std::map<std::string, std::uint64_t> unshown_;
  std::set<std::string> unmatched_;
};

// The figures served, from the last read that succeeded.
class Live {
 public:
  Live(const Arguments& args, std::vector<fs::path> folders, Messages& messages)
      : args_(args), folders_(std::move(folders)), messages_(messages) {
    publishCharts(chartsJson({}));
  }

  // Throws when a log cannot be read just now; what was read stays.
  void read() {
    std::vector<PlayerReport> reports;
    for (const Player& player : playersIn(args_.files, folders_)) {
      reports.push_back(
          collect(player, args_.filter, args_.gap, true, messages_.sink()));
    }
    messages_.afterRead(reports, args_.filter);
    publishCharts(chartsJson(reports));
    std::vector<CardSource> cards;
    for (const PlayerReport& report : reports) {
      cards.push_back(cardSource(report));
    }
    reports_ = std::move(reports);
    cards_ = std::move(cards);
  }

  // The page and the JSON too: a current session's note comes and goes
  // with the session.
  std::shared_ptr<const Pages> render(LocalTime now) {
    auto pages = std::make_shared<Pages>();
    pages->page = reportHtml(reports_, now, args_.gap, pageAdditions());
    pages->json = jsonText(playersJson(reports_, args_.gap, false, now));
    pages->chart = chart_;
    pages->chartTag = chartTag_;
    const std::string script = liveScript("", "#card");
    Overlays cards = overlays(cards_, now, args_.gap, script);
    pages->overlay = std::move(cards.latest);
    pages->overlays = std::move(cards.bySteamId);
    Overlays noted = overlays(cards_, now, args_.gap, script, true);
    pages->notedOverlay = std::move(noted.latest);
    pages->notedOverlays = std::move(noted.bySteamId);
    current_ = currentAt(now);
    return pages;
  }

  // Whether a session started or stopped being current since the last
  // render, with no file changed.
  bool cardsStale(LocalTime now) const { return currentAt(now) != current_; }

 private:
  PageAdditions pageAdditions() const {
    return {kNoIcon,
            liveScript("/report.json", "main", {"/chart.json", chartTag_})};
  }

  // The tag names the points: the same points, the same tag, so a browser
  // holding them is answered 304 after a read that changed nothing.
  void publishCharts(std::string chart) {
    chartTag_ = "\"" + std::to_string(std::hash<std::string>{}(chart)) + "-" +
                std::to_string(chart.size()) + "\"";
    chart_ = std::move(chart);
  }

  std::vector<bool> currentAt(LocalTime now) const {
    std::vector<bool> current;
    for (const CardSource& card : cards_) {
      current.push_back(sessionCurrent(card, now, args_.gap));
    }
    return current;
  }

  const Arguments& args_;
  std::vector<fs::path> folders_;
  Messages& messages_;
  std::vector<PlayerReport> reports_;
  std::string chart_;
  std::string chartTag_;
  std::vector<CardSource> cards_;
  std::vector<bool> current_;
};

// The folders searched, the files named, and the folders of named logs,
// where their pending files appear.
WatchList watchListOf(const Arguments& args,
                      const std::vector<fs::path>& folders) {
  WatchList list{folders, {}};
  for (const std::string& text : args.files) {
    const fs::path path = pathFromText(text);
    list.files.push_back(path);
    if (!logfiles::parseName(pathText(path.filename()))) continue;
    const fs::path folder =
        path.parent_path().empty() ? fs::path(".") : path.parent_path();
    if (std::find(list.folders.begin(), list.folders.end(), folder) ==
        list.folders.end()) {
      list.folders.push_back(folder);
    }
  }
  return list;
}

std::string shownPath(const fs::path& path) {
  std::error_code error;
  const fs::path absolute = fs::absolute(path, error);
  return pathText(error ? path : absolute.lexically_normal().make_preferred());
}

void printServing(std::ostream& out, const std::string& url,
                  const std::vector<fs::path>& folders,
                  const std::vector<std::string>& files, bool brief) {
  out << "Serving " << url << " (Ctrl+C stops)\n";
  if (brief) {
    out.flush();
    return;
  }
  out << "Stream overlay: " << url << "overlay\n";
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

}  // namespace

int serveReport(const Arguments& args, std::ostream& out, std::ostream& err,
                const ServeHooks& hooks) {
  try {
    const std::vector<fs::path> folders =
        searchFolders(args.files, args.dataDir, true);
    Messages messages(err, hooks.quiet);
    Live live(args, folders, messages);
    // Listening first: a port that cannot be had is said before anything.
    Server server(args.port, live.render(localNow()));
    Watcher watcher(
        watchListOf(args, folders), [&live] { live.read(); },
        [&messages](const std::string& why) { messages.failed(why); });
    const auto look = [&] {
      const bool read = watcher.check() == Watcher::Result::kRebuilt;
      const LocalTime now = localNow();
      if (read || live.cardsStale(now)) server.publish(live.render(now));
    };
    look();
    const std::string url =
        "http://127.0.0.1:" + std::to_string(server.port()) + "/";
    printServing(out, url, folders, args.files, hooks.brief);
    if (hooks.listening) hooks.listening(url);
    server.every(kLookEvery, look);
    server.run(Server::Signals::kStop);
    return 0;
  } catch (const PortError& e) {
    err << kProgram << ": " << e.what() << "\n";
    return kUsageExit;
  } catch (const std::exception& e) {
    err << kProgram << ": " << e.what() << "\n";
    return 1;
  }
}

}  // namespace vantrelo::report
