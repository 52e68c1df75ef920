// JSON through nlohmann's to_json for the figure types; ordered_json keeps
// the keys in the order written here.
#include "outputs/json_output.h"

#include "figures/now.h"
#include "outputs/format.h"
#include "outputs/records_json.h"
#include "read/log_time.h"

namespace vantrelo::report {

using Json = nlohmann::ordered_json;

namespace {

// Divides each total in `kStats` by the match count, unrounded: 3 goals over 2 matches give 1.5.
// With no matches the whole object is null, which keeps the division from running on zero.
Json perMatchJson(const Counts& c) {
  if (c.matches == 0) return nullptr;
  const auto each = [&](std::int64_t total) {
    return static_cast<double>(total) / static_cast<double>(c.matches);
  };
  Json out;
  for (const Stat& stat : kStats) out[stat.key] = each(c.stats.*stat.value);
  return out;
}

// Takes the summary as well as the session because a rating change carries just a playlist id, and
// the name is looked up there. `ratings` starts as an explicit array so that a session without
// rating changes gives [] and not null, which is what a default `Json` holds.
Json sessionJson(const Summary& summary, const Session& session) {
  Json ratings = Json::array();
  for (const RatingChange& change : session.ratings) {
    ratings.push_back({{"playlist_id", change.playlistId},
                       {"playlist", summary.playlist(change.playlistId).name},
                       {"from", change.from},
                       {"to", change.to},
                       {"change", change.change()}});
  }
  return {{"start", timeJson(session.start)}, {"end", timeJson(session.end)},
          {"matches", session.matches},       {"wins", session.wins},
          {"losses", session.losses()},       {"ratings", std::move(ratings)}};
}

// Builds the keys that `playersJson` merges into a player's object, so a key added here must not
// clash with "steam_id", "files" or "now". Assigning a figure type or a vector of them runs the
// `to_json` overloads further down.
Json summaryJson(const Summary& summary, bool withSessions) {
  Json j;
  j["matches"] = summary.overall.matches;
  j["skipped_rows"] = summary.skippedRows;
  j["first_match"] = timeJson(summary.firstTime);
  j["last_match"] = timeJson(summary.lastTime);
  // The sessions run oldest to newest, so the last is the latest. The empty check must come first,
  // since `back()` on an empty vector is undefined.
  j["latest_session"] = summary.sessions.empty()
                            ? Json(nullptr)
                            : sessionJson(summary, summary.sessions.back());
  j["playlists"] = summary.playlists;
  j["overall"] = summary.overall;
  Json insights;
  for (const InsightTable& table : summary.insights) {
    // Tables are keyed by name rather than listed, so names must differ within a summary: a second
    // table of the same name would replace the first.
    insights[std::string(table.name())] = table;
  }
  j["insights"] = std::move(insights);
  j["trends"] = summary.trends;
  if (withSessions) {
    Json sessions = Json::array();
    for (const Session& session : summary.sessions) {
      sessions.push_back(sessionJson(summary, session));
    }
    j["sessions"] = std::move(sessions);
  }
  j["recent"] = summary.recent;
  j["records"] = recordsJson(summary.records);
  j["distributions"] = distributionsJson(summary.distributions);
  return j;
}

// The day alone, without the time of day, or null when there is no time. Both branches are spelled
// as `Json` because a conditional needs one common type.
Json dateJson(const std::optional<LocalTime>& time) {
  return time ? Json(formatDate(*time)) : Json(nullptr);
}

// A win's or an MVP's levels are fractions of 1 already, as win_rate is.
Json levelJson(const TrendLevel& level) {
  return {{"matches", level.matches},
          {"mean", level.mean},
          {"low", level.low},
          {"high", level.high}};
}

Json testJson(const TrendTest& test) {
  return {{"statistic", test.statistic},
          {"p", test.p},
          {"changed", test.changed},
          // A win's or an MVP's step as a fraction, as its levels are.
          {"detectable", test.detectable},
          {"split",
           {{"match", test.split.match}, {"time", timeJson(test.split.time)}}},
          {"before", levelJson(test.before)},
          {"after", levelJson(test.after)}};
}

Json statTrendJson(const StatTrend& trend) {
  Json blocks = Json::array();
  for (const TrendBlock& block : trend.blocks) {
    Json each = {{"matches", block.matches},
                 {"first", dateJson(block.first)},
                 {"last", dateJson(block.last)}};
    // Merges the block's level into the same object. "matches" is in both, so it is overwritten
    // where it stands, and "mean", "low" and "high" follow "last".
    each.update(levelJson(block));
    blocks.push_back(std::move(each));
  }
  return {{"stat", trend.key},
          {"blocks", std::move(blocks)},
          {"test", trend.test ? testJson(*trend.test) : Json(nullptr)}};
}

// The switch has no default, so a compiler that warns about unhandled enumerators can point here
// when a verdict is added. Until it gets its own case, such a value comes out as "cant_tell".
std::string_view verdictKey(RecentVerdict verdict) {
  switch (verdict) {
    case RecentVerdict::kUp:
      return "up";
    case RecentVerdict::kDown:
      return "down";
    case RecentVerdict::kCantTell:
      break;
  }
  return "cant_tell";
}

// A side's level; its matches are the period's.
Json recentLevelJson(const TrendLevel& level) {
  return {{"mean", level.mean}, {"low", level.low}, {"high", level.high}};
}

Json recentStatJson(const RecentStat& stat) {
  // Picks one end of the range through a pointer to member, so "low" and "high" share one test:
  // without a range both are null, while "value" is still written.
  const auto end = [&stat](double Interval::*side) {
    return stat.range ? Json((*stat.range).*side) : Json(nullptr);
  };
  return {{"stat", stat.key},
          {"period", recentLevelJson(stat.period)},
          {"before", recentLevelJson(stat.before)},
          {"difference",
           {{"value", stat.difference},
            {"low", end(&Interval::low)},
            {"high", end(&Interval::high)}}},
          {"verdict", verdictKey(stat.verdict)}};
}

// "stats" stays null when the period has no statistics at all, which a reader can tell apart from
// an empty list.
Json recentPeriodJson(const RecentPeriod& period) {
  Json stats = nullptr;
  if (period.stats) {
    stats = Json::array();
    for (const RecentStat& stat : *period.stats) {
      stats.push_back(recentStatJson(stat));
    }
  }
  return {{"period", period.rule.key},
          {"matches", period.matches},
          {"before_matches", period.beforeMatches},
          {"first", dateJson(period.first)},
          {"last", dateJson(period.last)},
          {"stats", std::move(stats)},
          {"rating_change",
           period.ratingChange ? Json(*period.ratingChange) : Json(nullptr)}};
}

// Null without a note. With one, "win_rate" divides by the overall matches unchecked, so a note
// must come only with a summary that has at least one match.
Json nowJson(const Summary& summary, const std::optional<NowNote>& note) {
  if (!note) return nullptr;
  const Figures& overall = summary.overall;
  return {{"state", note->group->label},
          {"table", note->table->name()},
          {"group", *note->group},
          {"overall",
           {{"matches", overall.matches},
            {"wins", overall.wins},
            {"win_rate", static_cast<double>(overall.wins) /
                             static_cast<double>(overall.matches)}}}};
}

}  // namespace

// The `to_json` overloads stand outside the unnamed namespace because nlohmann finds them by
// argument-dependent lookup in the namespace of their types; inside it they would not be found.
void to_json(Json& j, const RatingRange& r) {
  j = {{"first", r.first},
       {"last", r.last},
       {"change", r.change()},
       {"peak", r.peak}};
}

// A length of 0 means no streak, and the whole object is then null, the longest runs included.
void to_json(Json& j, const Streak& s) {
  if (s.length == 0) {
    j = nullptr;
    return;
  }
  j = {{"result", s.win ? "win" : "loss"},
       {"length", s.length},
       {"longest_wins", s.longestWins},
       {"longest_losses", s.longestLosses}};
}

void to_json(Json& j, const Figures& f) {
  j["matches"] = f.matches;
  j["wins"] = f.wins;
  j["losses"] = f.losses();
  j["win_rate"] =
      f.matches == 0
          ? Json(nullptr)
          : Json(static_cast<double>(f.wins) / static_cast<double>(f.matches));
  // The totals sit directly among the figures under the same keys that "per_match" uses for the
  // averages, which is why the averages need an object of their own.
  for (const Stat& stat : kStats) j[stat.key] = f.stats.*stat.value;
  j["per_match"] = perMatchJson(f);
  j["mvps"] = f.mvps;
  j["rating"] = f.rating ? Json(*f.rating) : Json(nullptr);
  j["streak"] = f.streak;
}

void to_json(Json& j, const PlaylistSummary& p) {
  j = {{"id", p.id}, {"name", p.name}, {"ranked", p.ranked}};
  // Lays the figures flat beside the id and name, so a playlist's row has the same keys as
  // "overall" plus its own three.
  j.update(Json(p.figures));
}

void to_json(Json& j, const InsightGroup& g) {
  // No rate for a group with no matches; its range is the whole 0 to 1,
  // as the page draws it.
  j = {{"group", g.label},
       {"matches", g.matches},
       {"wins", g.wins},
       {"win_rate", g.matches == 0 ? Json(nullptr) : Json(g.rate)},
       {"low", g.interval.low},
       {"high", g.interval.high}};
}

void to_json(Json& j, const InsightTable& t) {
  j = {{"groups", t.groups},
       {"chi2", t.chi2},
       {"df", t.df},
       {"pattern", t.pattern},
       {"finding", t.finding ? Json(findingText(t)) : Json(nullptr)}};
  // These three keys exist only for a table with a stop rule, so a reader must test for them,
  // whereas "finding" is present in every table and null when there is none.
  if (const auto& stop = t.stopRule) {
    j["sessions"] = stop->sessions;
    j["rating_change"] = stop->ratingChange;
    j["share"] = stop->share;
  }
}

void to_json(Json& j, const PlaylistTrends& t) {
  Json stats = Json::array();
  for (const StatTrend& trend : t.stats) stats.push_back(statTrendJson(trend));
  j = {{"playlist_id", t.playlistId},
       {"name", t.name},
       {"matches", t.matches},
       {"stats", std::move(stats)}};
}

void to_json(Json& j, const PlaylistRecent& r) {
  Json periods = Json::array();
  for (const RecentPeriod& period : r.periods) {
    periods.push_back(recentPeriodJson(period));
  }
  j = {{"playlist_id", r.playlistId},
       {"name", r.name},
       {"periods", std::move(periods)}};
}

// Lists every player, even one without the view that `key` asks for: that player gets the figures
// `noMatchFigures` makes instead of being dropped. `gap` is passed on to those figures and to the
// Now note, and is reported as "gap_minutes".
nlohmann::ordered_json playersJson(const std::vector<PlayerReport>& players,
                                   std::chrono::minutes gap, bool withSessions,
                                   LocalTime now, const ViewKey& key) {
  Json list = Json::array();
  for (const PlayerReport& player : players) {
    const Summary* view = viewFigures(player, key);
    // A named local, because `summary` below may refer to it for the rest of the loop body. When
    // the view exists it is just an empty placeholder.
    const Summary none = view ? Summary{} : noMatchFigures(player, gap);
    const Summary& summary = view ? *view : none;
    // A string: a Steam ID is past the integers a double holds exactly, and
    // scripts in some languages read every JSON number as one.
    Json p = {
        {"steam_id", player.steamId ? Json(std::to_string(*player.steamId))
                                    : Json(nullptr)},
        {"files", player.files}};
    p.update(summaryJson(summary, withSessions));
    p["now"] = nowJson(summary, nowNote(summary, now, gap));
    list.push_back(std::move(p));
  }
  return {{"gap_minutes", gap.count()}, {"players", std::move(list)}};
}

std::string jsonText(const nlohmann::ordered_json& json) {
  return json.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace vantrelo::report
