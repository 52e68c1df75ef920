// A player's logs opened (a log with pending files as the log they settle
// into, by the plugin's own rules), read in one pass, and summed up.
#include "figures/collect.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <sstream>
#include <system_error>

#include "log_files.h"
#include "read/merged_logs.h"
#include "read/shared_read.h"
#include "text/utf8.h"

namespace vantrelo::report {

namespace fs = std::filesystem;

namespace {

// A buffer of 1 MiB: a stream's own few KiB would take a system call for
// every hundred rows.
constexpr std::size_t kBufferBytes = std::size_t{1} << 20;

// Every file is read sharing it with the plugin (shared_read.h): on Windows
// a plain open would hold up its pending file's rename while a log is read.
std::unique_ptr<std::istream> openFile(const fs::path& path,
                                       const std::string& name) {
  std::error_code error;
  if (fs::is_directory(path, error)) {
    throw LogError(name + ": cannot read: it is a directory");
  }
  try {
    return std::make_unique<SharedStream>(path, kBufferBytes);
  } catch (const std::system_error& e) {
    throw LogError(name + ": cannot open: " + reasonText(e.code()));
  }
}

std::string fileBytes(const fs::path& path, const std::string& name) {
  std::error_code error;
  if (fs::is_directory(path, error)) {
    throw LogError(name + ": cannot read: it is a directory");
  }
  std::optional<SharedFile> file;
  try {
    file.emplace(path);
  } catch (const std::system_error& e) {
    throw LogError(name + ": cannot open: " + reasonText(e.code()));
  }
  try {
    return file->readToEnd();
  } catch (const std::system_error& e) {
    throw LogError(name + ": cannot read: " + reasonText(e.code()));
  }
}

std::unique_ptr<std::istream> openSource(const LogSource& source) {
  // A log named on the command line must open itself: one that cannot is an
  // error under the name the player gave, even where its pending files alone
  // would give rows. The stream is only that check.
  if (source.given) {
    openFile(*source.given, pathText(*source.given));
  }
  std::error_code error;
  const bool haveLog = fs::exists(source.log, error);
  if (!source.pending && source.merging.empty()) {
    return openFile(source.log, source.name);
  }
  // Rows still in pending files count as the writer will leave them once
  // merged: each row once.
  std::string log =
      haveLog ? fileBytes(source.log, source.name) : std::string();
  std::vector<logfiles::MergingFile> merging;
  for (const auto& [offset, path] : source.merging) {
    merging.emplace_back(offset, fileBytes(path, pathText(path)));
  }
  std::string pending;
  if (source.pending)
    pending = fileBytes(*source.pending, pathText(*source.pending));
  return std::make_unique<std::istringstream>(logfiles::settledLog(
      std::move(log), std::move(merging), source.pending ? &pending : nullptr));
}

}  // namespace

PlayerReport collect(const Player& player, const ReadSettings& settings,
                     const ProblemSink& problems, std::stop_token stop) {
  PlayerReport report;
  report.steamId = player.steamId;
  std::vector<LogReader> readers;
  for (const LogSource& source : player.sources) {
    report.files.push_back(source.name);
    readers.emplace_back(openSource(source), source.name, problems);
  }
  MergedLogs logs(std::move(readers));
  MatchFilter matchFilter(settings.filter);
  // With views, each playlist's trends are its view's.
  SummaryBuilder builder(
      settings.gap,
      {.keepRatings = settings.keepRatings,
       .sessions = settings.allSessions ? Sessions::kAll : Sessions::kLatest,
       .trends = settings.views ? Trends::kLeftOut : Trends::kEachPlaylist});
  std::optional<ViewsBuilder> views;
  if (settings.views) views.emplace(settings.gap);
  Match match;
  // Looked at every few thousand matches: a thousandth of the read's time.
  constexpr std::uint32_t kStopCheckEvery = 4096;
  std::uint32_t sinceCheck = 0;
  while (logs.next(match)) {
    if (++sinceCheck == kStopCheckEvery) {
      sinceCheck = 0;
      if (stop.stop_requested()) throw ReadStopped();
    }
    if (matchFilter.keep(match)) {
      builder.add(match);
      if (views) views->add(match);
    } else if (matchFilter.onlyEarlier(match)) {
      builder.addEarlier(match);
      if (views) views->addEarlier(match);
    }
  }
  report.unmatched = matchFilter.unmatched();
  report.summary = builder.finish(logs.skippedRows());
  if (views) report.views = views->finish(report.summary, logs.skippedRows());
  return report;
}

std::vector<ViewOf> viewsOf(const PlayerReport& report) {
  std::vector<ViewOf> views{{ViewKey::all(), &report.summary}};
  for (const View& view : report.views) {
    views.push_back({view.key, &view.summary});
  }
  return views;
}

const Summary* viewFigures(const PlayerReport& report, const ViewKey& key) {
  if (key.isAll()) return &report.summary;
  for (const View& view : report.views) {
    if (view.key == key) return &view.summary;
  }
  return nullptr;
}

Summary noMatchFigures(const PlayerReport& report, std::chrono::minutes gap) {
  // The builder --playlist runs, given no match: one rule for what an empty
  // history shows.
  return SummaryBuilder(gap).finish(report.summary.skippedRows);
}

std::vector<std::string> unmatchedByAll(
    const std::vector<PlayerReport>& reports, const Filter& filter) {
  std::vector<std::string> nowhere;
  for (const std::string& wanted : filter.playlists) {
    const bool missing =
        std::all_of(reports.begin(), reports.end(), [&](const auto& r) {
          return std::find(r.unmatched.begin(), r.unmatched.end(), wanted) !=
                 r.unmatched.end();
        });
    if (missing) nowhere.push_back(wanted);
  }
  return nowhere;
}

}  // namespace vantrelo::report
