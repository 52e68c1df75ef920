// The rating chart's columns, built from the summary's rating points and
// written out a column at a time.
#include "outputs/chart_data.h"

#include <deque>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "outputs/chart.h"

namespace vantrelo::report {

namespace {

using Json = nlohmann::json;

// JSON text appended a value at a time: each value is built and dumped on
// its own, so a long career's columns are never all held as JSON values at
// once (sixteen bytes a number, several times the text). Keys must be given
// in the order a whole object's dump gives them (sorted), so the text is the
// same as that dump's: a key out of that order throws std::logic_error, so
// a column added out of its place fails every test that writes a chart.
class JsonWriter {
 public:
  // `spill`, when given, must outlive the writer.
  JsonWriter(std::string& out, JsonText text, const TextSpill* spill = nullptr)
      : out_(out), text_(text), spill_(spill) {}

  void open(char bracket) {
    separate();
    out_ += bracket;
    first_ = true;
    lastKeys_.emplace_back();
  }
  void close(char bracket) {
    out_ += bracket;
    first_ = false;
    lastKeys_.pop_back();
  }
  // A key of the open object, after its keys so far in sorted order; the
  // value or an opened one follows.
  void key(std::string_view name) {
    if (lastKeys_.empty() || (!lastKeys_.back().empty() &&
                              name <= std::string_view(lastKeys_.back()))) {
      throw std::logic_error("chart: key " + std::string(name) +
                             " out of its sorted place");
    }
    lastKeys_.back() = name;
    separate();
    out_ += Json(name).dump();
    out_ += ':';
    first_ = true;
  }
  void value(const Json& value) {
    separate();
    append(value.dump());
  }
  // The elements of `array` in the open array, as if each were given to
  // value(): a long column is built and dumped a piece at a time.
  void elements(const Json& array) {
    if (array.empty()) return;
    separate();
    const std::string text = array.dump();
    append(std::string_view(text).substr(1, text.size() - 2));
  }
  void field(std::string_view name, const Json& v) {
    key(name);
    value(v);
  }

 private:
  void append(std::string_view text) {
    if (text_ == JsonText::kFile) {
      out_.append(text);
    } else {
      // '<' can only be inside a JSON string, where \u003c means the same:
      // no title can end the <script> element or open a comment in it.
      for (const char c : text) {
        if (c == '<') {
          out_ += "\\u003c";
        } else {
          out_ += c;
        }
      }
    }
    // Handed on in pieces of a MiB or more: few writes, little held.
    constexpr std::size_t kSpillBytes = std::size_t{1} << 20;
    if (spill_ && *spill_ && out_.size() >= kSpillBytes) (*spill_)(out_);
  }
  void separate() {
    if (!first_) out_ += ',';
    first_ = false;
  }

  std::string& out_;
  JsonText text_;
  const TextSpill* spill_;
  bool first_ = true;
  // Per open object or array, its latest key (none yet: empty).
  std::vector<std::string> lastKeys_;
};

// A column of the chart (a field of a playlist's points, or where sessions
// start), in order, as the open object's `name`: `of` gives each item's
// value, and may keep what it needs from the item before. Built as values a
// piece at a time, as a value takes sixteen bytes and a long career's
// playlist has half a million points.
template <typename Items, typename Of>
void writeColumn(JsonWriter& json, std::string_view name, const Items& items,
                 Of of) {
  constexpr std::size_t kPiece = 16384;
  json.key(name);
  json.open('[');
  Json piece = Json::array();
  auto& values = piece.get_ref<Json::array_t&>();
  values.reserve(std::min(kPiece, items.size()));
  for (const auto& item : items) {
    values.push_back(of(item));
    if (values.size() == kPiece) {
      json.elements(piece);
      values.clear();
    }
  }
  json.elements(piece);
  json.close(']');
}

using Points = std::deque<RatingPoint>;

// Each value as the step from the one before.
struct Steps {
  std::int64_t last = 0;
  std::int64_t operator()(std::int64_t next) {
    const std::int64_t step = next - last;
    last = next;
    return step;
  }
};

// Where each session starts, as steps.
void writeSessions(JsonWriter& json, std::string_view name,
                   const Summary& summary) {
  writeColumn(
      json, name, summary.sessionStarts,
      [step = Steps{}](std::uint32_t first) mutable { return step(first); });
}

// The time of the latest match that has one, as the chart's range buttons
// count recent form's day periods back from it; null when none has.
Json latestOf(const Summary& summary) {
  if (!summary.lastTime) return nullptr;
  return summary.lastTime->time_since_epoch().count();
}

// A playlist's line, its keys in sorted order (JsonWriter): a new column
// goes in its alphabetical place. With `view`, the line is also its
// playlist's view's chart, and names that view.
void writePlaylist(JsonWriter& json, const ChartLine& line,
                   const Points& points, const View* view) {
  json.open('{');
  json.field("colour", line.colour);
  json.field("dashed", line.dashed);
  json.field("id", line.playlist->id);
  writeColumn(json, "match", points,
              [step = Steps{}](const RatingPoint& p) mutable {
                return step(p.number);
              });
  if (view) {
    // Its own match numbers and session starts, as its view counts them:
    // what its view's chart is drawn against.
    writeColumn(json, "own", points,
                [step = Steps{}](const RatingPoint& p) mutable {
                  return step(p.ownNumber);
                });
    json.field("ownLatest", latestOf(view->summary));
    json.field("ownMatches", view->summary.overall.matches);
    writeSessions(json, "ownSessions", view->summary);
  }
  writeColumn(json, "rating", points,
              [](const RatingPoint& p) { return p.rating; });
  writeColumn(json, "time", points,
              [step = Steps{}](const RatingPoint& p) mutable -> Json {
                if (!p.timed) return nullptr;
                return step(p.time.time_since_epoch().count());
              });
  json.field("title", line.playlist->name);
  if (view) json.field("view", view->key.name());
  std::string won;
  won.reserve(points.size());
  for (const RatingPoint& point : points) won += point.win ? 'W' : 'L';
  json.field("won", won);
  json.close('}');
}

const View* viewOf(const std::vector<View>& views, std::int32_t id) {
  // A player of one playlist has no views to draw apart.
  if (views.size() < 2) return nullptr;
  for (const View& view : views) {
    if (view.key == ViewKey::playlist(id)) return &view;
  }
  return nullptr;
}

void writeChart(JsonWriter& json, const Summary& summary,
                const std::vector<View>& views) {
  json.open('{');
  json.field("latest", latestOf(summary));
  json.field("matches", summary.overall.matches);
  json.key("playlists");
  json.open('[');
  for (const ChartLine& line : chartLines(summary)) {
    const auto points = summary.ratings.find(line.playlist->id);
    if (points == summary.ratings.end() || points->second.empty()) continue;
    writePlaylist(json, line, points->second, viewOf(views, line.playlist->id));
  }
  json.close(']');
  writeSessions(json, "sessions", summary);
  json.close('}');
}

}  // namespace

void appendChart(std::string& out, const Summary& summary,
                 const std::vector<View>& views, JsonText text,
                 const TextSpill& spill) {
  JsonWriter json(out, text, &spill);
  writeChart(json, summary, views);
}

void appendChart(std::string& out, const PlayerReport& player, JsonText text,
                 const TextSpill& spill) {
  appendChart(out, player.summary, player.views, text, spill);
}

std::string chartKey(const PlayerReport& player) {
  return playerKey(player.steamId, player.files);
}

std::string chartsJson(const std::vector<PlayerReport>& players) {
  return chartsJson(players.size(),
                    [&players](std::size_t i, std::string& out) {
                      appendChartEntry(out, players[i]);
                    });
}

void appendChartEntry(std::string& out, const PlayerReport& player) {
  JsonWriter json(out, JsonText::kFile);
  json.open('{');
  json.key("chart");
  writeChart(json, player.summary, player.views);
  json.field("key", chartKey(player));
  json.close('}');
}

std::string chartsJson(std::size_t count, const ChartEntry& entry) {
  std::string out = "{\"players\":[";
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) out += ',';
    entry(i, out);
  }
  out += "]}";
  return out;
}

}  // namespace vantrelo::report
