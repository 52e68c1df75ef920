// The rating chart's columns, built from the summary's rating points.
#include "outputs/chart_data.h"

#include <map>

#include "outputs/chart.h"
#include "outputs/palette.h"

namespace vantrelo::report {

namespace {

using Json = nlohmann::json;

struct Columns {
  Json playlist;
  Json match = Json::array();
  Json rating = Json::array();
  Json time = Json::array();
  std::string won;
  std::int64_t lastMatch = 0;
  std::int64_t lastTime = 0;

  // Each column sized once: a long career's column would otherwise take up
  // to twice its size while it grows.
  void reserve(std::size_t points) {
    for (Json* column : {&match, &rating, &time}) {
      column->get_ref<Json::array_t&>().reserve(points);
    }
    won.reserve(points);
  }

  void add(const RatingPoint& point) {
    match.push_back(static_cast<std::int64_t>(point.number) - lastMatch);
    lastMatch = point.number;
    rating.push_back(point.rating);
    if (point.time) {
      const std::int64_t seconds = point.time->time_since_epoch().count();
      time.push_back(seconds - lastTime);
      lastTime = seconds;
    } else {
      time.push_back(nullptr);
    }
    won += point.win ? 'W' : 'L';
  }
};

Json sessionSteps(const Summary& summary) {
  Json steps = Json::array();
  std::uint64_t last = 0;
  for (const std::uint64_t first : summary.sessionStarts) {
    steps.push_back(first - last);
    last = first;
  }
  return steps;
}

// A playlist's own match numbers and session starts, as its view counts
// them, as steps: what its view's chart is drawn against.
void addOwnNumbers(Json& playlist, const Summary& all, const Summary& view) {
  const auto id = playlist["id"].get<std::int32_t>();
  Json own = Json::array();
  std::int64_t last = 0;
  for (const RatingPoint& point : all.ratings) {
    if (point.playlistId != id) continue;
    own.push_back(static_cast<std::int64_t>(point.ownNumber) - last);
    last = point.ownNumber;
  }
  playlist["own"] = std::move(own);
  playlist["ownSessions"] = sessionSteps(view);
}

}  // namespace

Json chartColumns(const PlayerReport& player) {
  Json chart = chartColumns(player.summary);
  if (player.views.size() < 2) return chart;
  for (Json& playlist : chart["playlists"]) {
    for (const PlaylistView& view : player.views) {
      if (view.playlistId == playlist["id"].get<std::int32_t>()) {
        addOwnNumbers(playlist, player.summary, view.summary);
      }
    }
  }
  return chart;
}

Json chartColumns(const Summary& summary) {
  std::vector<Columns> columns;
  std::map<std::int32_t, std::size_t> index;
  for (const ChartLine& line : chartLines(summary)) {
    index[line.playlist->id] = columns.size();
    columns.emplace_back().playlist = {{"id", line.playlist->id},
                                       {"title", line.playlist->name},
                                       {"colour", line.colour},
                                       {"dashed", line.dashed}};
  }
  std::vector<std::size_t> points(columns.size());
  for (const RatingPoint& point : summary.ratings) {
    const auto found = index.find(point.playlistId);
    if (found != index.end()) ++points[found->second];
  }
  for (std::size_t i = 0; i < columns.size(); ++i) {
    columns[i].reserve(points[i]);
  }
  for (const RatingPoint& point : summary.ratings) {
    const auto found = index.find(point.playlistId);
    if (found != index.end()) columns[found->second].add(point);
  }
  Json playlists = Json::array();
  for (Columns& each : columns) {
    if (each.won.empty()) continue;
    each.playlist["match"] = std::move(each.match);
    each.playlist["rating"] = std::move(each.rating);
    each.playlist["time"] = std::move(each.time);
    each.playlist["won"] = std::move(each.won);
    playlists.push_back(std::move(each.playlist));
  }
  return {{"matches", summary.overall.matches},
          {"sessions", sessionSteps(summary)},
          {"playlists", std::move(playlists)}};
}

std::string chartKey(const PlayerReport& player) {
  return playerKey(player.steamId, player.files);
}

std::string chartsJson(const std::vector<PlayerReport>& players) {
  Json charts = Json::array();
  for (const PlayerReport& player : players) {
    charts.push_back(
        {{"key", chartKey(player)}, {"chart", chartColumns(player)}});
  }
  return Json{{"players", std::move(charts)}}.dump();
}

std::string jsonInScript(const Json& value) {
  // '<' can only be inside a JSON string, where \u003c means the same.
  const std::string text = value.dump();
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c == '<') {
      out += "\\u003c";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace vantrelo::report
