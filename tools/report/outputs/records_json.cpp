// Records and spreads written with nlohmann's ordered_json, keys in the
// order written here; times as the rest of the document writes them.
#include "outputs/records_json.h"

#include "outputs/format.h"

namespace vantrelo::report {

using Json = nlohmann::ordered_json;

// Turns the records and the spreads into JSON values. recordsJson builds an array for each kind of
// record and joins them with the two runs in one object, while distributionsJson gives each stat
// an entry with its bars. timeJson serves all the times and writes a missing one as null, so a
// reader finds the key in every entry.
Json timeJson(const std::optional<LocalTime>& time) {
  return time ? Json(formatDateTime(*time)) : Json(nullptr);
}

namespace {

Json runJson(const RunRecord& run) {
  return {{"length", run.length},
          {"first", timeJson(run.first)},
          {"last", timeJson(run.last)}};
}

Json statJson(const Stat& stat, const StatRecords& records) {
  // An explicit array is needed because a default Json is null: a stat without a best match would
  // otherwise be written as null and not as an empty list.
  Json best = Json::array();
  for (const RecordMatch& match : records.best) {
    // number counts from 0 and is written one higher, so number 16 becomes match 17, the same as
    // in statRecordText.
    best.push_back({{"value", match.value},
                    {"time", timeJson(match.time)},
                    {"playlist_id", match.playlistId},
                    {"win", match.win},
                    {"match", match.number + 1},
                    {"new", match.fresh}});
  }
  return {{"stat", stat.key},
          {"best", std::move(best)},
          {"reached", records.reached}};
}

}  // namespace

Json recordsJson(const Records& records) {
  Json stats = Json::array();
  // The index pairs each stat with its records, so records.stats must keep the order of kStats.
  for (std::size_t s = 0; s < std::size(kStats); ++s) {
    stats.push_back(statJson(kStats[s], records.stats[s]));
  }
  Json peaks = Json::array();
  for (const PeakRecord& peak : records.peaks) {
    peaks.push_back({{"playlist_id", peak.playlistId},
                     {"rating", peak.rating},
                     {"time", timeJson(peak.time)}});
  }
  Json sessions = Json::array();
  for (const SessionRecord& session : records.bestSessions) {
    sessions.push_back({{"playlist_id", session.playlistId},
                        {"start", timeJson(session.start)},
                        {"wins", session.wins},
                        {"losses", session.losses},
                        {"change", session.change}});
  }
  // The library makes an object of a braced list whose items are all pairs starting with a string.
  // The arrays are moved in, so they must not be used after this.
  return {{"stats", std::move(stats)},
          {"longest_wins", runJson(records.longestWins)},
          {"longest_losses", runJson(records.longestLosses)},
          {"peaks", std::move(peaks)},
          {"best_sessions", std::move(sessions)}};
}

Json distributionsJson(const std::vector<StatSpread>& spreads) {
  Json out = Json::array();
  for (const StatSpread& spread : spreads) {
    Json bins = Json::array();
    for (const SpreadBar& bar : spread.bars) {
      // An empty bar's rate is null, since 0 divided by 0 is not a number JSON can hold. The casts
      // avoid integer division: 3 wins in 4 matches give 0.75, where whole numbers would give 0.
      bins.push_back(
          {{"from", bar.from},
           {"to", bar.to ? Json(*bar.to) : Json(nullptr)},
           {"matches", bar.matches},
           {"wins", bar.wins},
           {"win_rate", bar.matches == 0
                            ? Json(nullptr)
                            : Json(static_cast<double>(bar.wins) /
                                   static_cast<double>(bar.matches))},
           {"low", bar.range.low},
           {"high", bar.range.high}});
    }
    out.push_back({{"stat", spread.key}, {"bins", std::move(bins)}});
  }
  return out;
}

}  // namespace vantrelo::report
