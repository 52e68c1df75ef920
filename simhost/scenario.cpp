// Reads a scenario strictly: every field is known, of its type and in its
// range, since a typo that silently fell back to a default would play a
// different evening than the one written down.
#include "scenario.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>

namespace simhost {
namespace {

using nlohmann::json;

[[noreturn]] void fail(int line, const std::string& what) {
  throw ScenarioError(line, what);
}

// A name as JSON writes it, so a stray quote or control byte shows plainly.
std::string jsonText(const std::string& name) { return json(name).dump(); }

// The value as the scenario wrote it, for messages.
std::string shown(const json& value) { return value.dump(); }

// One line as JSON. nlohmann keeps the last of two equal keys; a scenario
// that says a field twice is rejected instead of half ignored.
json parseLine(std::string_view text, int line) {
  std::vector<std::vector<std::string>> keys;
  std::string duplicate;
  const json::parser_callback_t noteKeys =
      [&](int /*depth*/, json::parse_event_t event, json& parsed) {
        if (event == json::parse_event_t::object_start) {
          keys.emplace_back();
        } else if (event == json::parse_event_t::object_end && !keys.empty()) {
          keys.pop_back();
        } else if (event == json::parse_event_t::key && !keys.empty()) {
          std::string key = parsed.get<std::string>();
          auto& seen = keys.back();
          if (std::find(seen.begin(), seen.end(), key) != seen.end()) {
            if (duplicate.empty()) duplicate = key;
          } else {
            seen.push_back(std::move(key));
          }
        }
        return true;
      };
  json value;
  try {
    value = json::parse(text.begin(), text.end(), noteKeys);
  } catch (const json::parse_error& error) {
    // Drop the library's prefix and its "line 1": the line is ours to tell.
    std::string why = error.what();
    const auto column = why.find("column ");
    if (column != std::string::npos) why = why.substr(column);
    fail(line, "not valid JSON: " + why);
  }
  if (!duplicate.empty()) {
    fail(line, "field " + jsonText(duplicate) + " is given twice");
  }
  return value;
}

bool boolean(const json& value, const std::string& name, int line) {
  if (!value.is_boolean()) {
    fail(line,
         jsonText(name) + " must be true or false, found " + shown(value));
  }
  return value.get<bool>();
}

std::string text(const json& value, const std::string& name, int line) {
  if (!value.is_string()) {
    fail(line, jsonText(name) + " must be a string, found " + shown(value));
  }
  return value.get<std::string>();
}

template <typename Integer>
Integer integer(const json& value, const std::string& name, int line,
                Integer min = std::numeric_limits<Integer>::min(),
                Integer max = std::numeric_limits<Integer>::max()) {
  // JSON has one kind of number: a whole one too big for 64 bits arrives as
  // a float, and is out of range rather than of the wrong type.
  const bool wholeButHuge =
      value.is_number_float() &&
      std::fabs(value.get<double>()) >= 9223372036854775808.0 &&
      std::trunc(value.get<double>()) == value.get<double>();
  if (!value.is_number_integer() && !wholeButHuge) {
    fail(line, jsonText(name) + " must be an integer, found " + shown(value));
  }
  if (wholeButHuge) {
    // Beyond every range below.
  } else if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (std::cmp_less_equal(min, number) && std::cmp_less_equal(number, max)) {
      return static_cast<Integer>(number);
    }
  } else {
    const auto number = value.get<std::int64_t>();
    if (std::cmp_less_equal(min, number) && std::cmp_less_equal(number, max)) {
      return static_cast<Integer>(number);
    }
  }
  fail(line, jsonText(name) + " is " + shown(value) + "; it must be from " +
                 std::to_string(min) + " to " + std::to_string(max));
}

double seconds(const json& value, const std::string& name, int line) {
  if (!value.is_number()) {
    fail(line, jsonText(name) + " must be a number of seconds, found " +
                   shown(value));
  }
  const double number = value.get<double>();
  if (!(number >= 0.0 && number <= kMaxSeconds)) {
    fail(line, jsonText(name) + " is " + shown(value) +
                   "; it must be from 0 to " +
                   std::to_string(static_cast<std::int64_t>(kMaxSeconds)) +
                   " seconds");
  }
  return number;
}

// A rating is a 32-bit float in the game; the strings name the values JSON
// has no number for.
float rating(const json& value, const std::string& name, int line) {
  if (value.is_string()) {
    const auto& word = value.get_ref<const std::string&>();
    if (word == "nan") return std::numeric_limits<float>::quiet_NaN();
    if (word == "inf") return std::numeric_limits<float>::infinity();
    if (word == "-inf") return -std::numeric_limits<float>::infinity();
  } else if (value.is_number()) {
    const double number = value.get<double>();
    if (std::fabs(number) <= double{std::numeric_limits<float>::max()}) {
      return static_cast<float>(number);
    }
    fail(line, jsonText(name) + " is " + shown(value) +
                   "; it must fit a 32-bit float (at most 3.4e38 either "
                   "way), or be \"inf\" or \"-inf\"");
  }
  fail(line, jsonText(name) +
                 " must be a number or one of \"nan\", \"inf\", \"-inf\", "
                 "found " +
                 shown(value));
}

using FieldReader = std::function<void(Step&, const json&, int)>;

// The fields of a match step, in the order the format lists them.
const std::vector<std::pair<std::string, FieldReader>>& matchFields() {
  static const std::vector<std::pair<std::string, FieldReader>> fields = {
      {"steam_id",
       [](Step& s, const json& v, int line) {
         s.match.steamId = integer<std::uint64_t>(v, "steam_id", line);
       }},
      {"online",
       [](Step& s, const json& v, int line) {
         s.match.inOnlineGame = boolean(v, "online", line);
       }},
      {"online_game",
       [](Step& s, const json& v, int line) {
         s.match.hasOnlineGame = boolean(v, "online_game", line);
       }},
      {"lan", [](Step& s, const json& v,
                 int line) { s.match.lan = boolean(v, "lan", line); }},
      {"private",
       [](Step& s, const json& v, int line) {
         s.match.privateMatch = boolean(v, "private", line);
       }},
      {"playlist_id",
       [](Step& s, const json& v, int line) {
         s.match.playlistId = integer<int>(v, "playlist_id", line);
       }},
      {"playlist",
       [](Step& s, const json& v, int line) {
         s.match.playlistTitle = text(v, "playlist", line);
       }},
      {"ranked",
       [](Step& s, const json& v, int line) {
         s.match.ranked = integer<std::uint32_t>(v, "ranked", line);
       }},
      {"player",
       [](Step& s, const json& v, int line) {
         s.match.hasPlayer = boolean(v, "player", line);
       }},
      {"pri", [](Step& s, const json& v,
                 int line) { s.match.hasPri = boolean(v, "pri", line); }},
      {"team",
       [](Step& s, const json& v, int line) {
         s.match.playerTeam = integer<std::uint8_t>(v, "team", line);
       }},
      {"winner",
       [](Step& s, const json& v, int line) {
         s.match.hasWinner = !v.is_null();
         if (s.match.hasWinner) {
           s.match.winnerTeam = integer<std::uint8_t>(v, "winner", line);
         }
       }},
      {"goals",
       [](Step& s, const json& v, int line) {
         s.match.goals = integer<int>(v, "goals", line);
       }},
      {"assists",
       [](Step& s, const json& v, int line) {
         s.match.assists = integer<int>(v, "assists", line);
       }},
      {"saves",
       [](Step& s, const json& v, int line) {
         s.match.saves = integer<int>(v, "saves", line);
       }},
      {"demos",
       [](Step& s, const json& v, int line) {
         s.match.demolishes = integer<int>(v, "demos", line);
       }},
      {"shots",
       [](Step& s, const json& v, int line) {
         s.match.shots = integer<int>(v, "shots", line);
       }},
      {"score",
       [](Step& s, const json& v, int line) {
         s.match.score = integer<int>(v, "score", line);
       }},
      {"mvp",
       [](Step& s, const json& v, int line) {
         s.match.mvp = integer<std::uint32_t>(v, "mvp", line);
       }},
      {"mmr", [](Step& s, const json& v,
                 int line) { s.mmr = rating(v, "mmr", line); }},
      {"after", [](Step& s, const json& v,
                   int line) { s.seconds = seconds(v, "after", line); }},
  };
  return fields;
}

std::string knownMatchFields() {
  std::string names;
  for (const auto& [name, reader] : matchFields()) {
    names += names.empty() ? "" : ", ";
    names += name;
  }
  return names;
}

Step matchStep(const json& fields, int line) {
  if (!fields.is_object()) {
    fail(line, "\"match\" must be an object of fields, found " + shown(fields));
  }
  Step step;
  step.kind = Step::Kind::kMatch;
  step.seconds = kDefaultAfterSeconds;
  for (const auto& [name, value] : fields.items()) {
    const auto& known = matchFields();
    const auto field =
        std::find_if(known.begin(), known.end(),
                     [&](const auto& entry) { return entry.first == name; });
    if (field == known.end()) {
      fail(line, "unknown field " + jsonText(name) +
                     " in \"match\" (fields: " + knownMatchFields() + ")");
    }
    field->second(step, value, line);
  }
  return step;
}

// Must be exactly `true`: a step that says false would do nothing, which is
// more likely a slip than an intent.
void mustBeTrue(const json& value, const std::string& name, int line) {
  if (!(value.is_boolean() && value.get<bool>())) {
    fail(line, jsonText(name) + " must be true, found " + shown(value));
  }
}

bool blankOrComment(std::string_view line) {
  const auto first = line.find_first_not_of(" \t");
  return first == std::string_view::npos || line[first] == '#';
}

}  // namespace

std::vector<Step> parseScenario(std::string_view text) {
  std::vector<Step> steps;
  int hiddenSince = 0;  // the line of the hide step in force, if any
  int line = 0;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view content = text.substr(start, end - start);
    start = end + 1;
    ++line;
    if (!content.empty() && content.back() == '\r') content.remove_suffix(1);
    if (blankOrComment(content)) continue;

    const json value = parseLine(content, line);
    if (!value.is_object() || value.size() != 1) {
      fail(line,
           "a step must be an object with one key, such as "
           "{\"wait\": 60}; found " +
               shown(value));
    }
    const std::string& name = value.begin().key();
    const json& argument = value.begin().value();

    Step step;
    if (name == "match") {
      step = matchStep(argument, line);
    } else if (name == "wait") {
      step.kind = Step::Kind::kWait;
      step.seconds = seconds(argument, name, line);
    } else if (name == "onload") {
      mustBeTrue(argument, name, line);
      step.kind = Step::Kind::kOnload;
    } else if (name == "reload") {
      mustBeTrue(argument, name, line);
      step.kind = Step::Kind::kReload;
    } else if (name == "data_dir") {
      if (argument == "hide") {
        if (hiddenSince != 0) {
          fail(line,
               "\"data_dir\": \"hide\" while bakkesmod/data is "
               "already hidden since line " +
                   std::to_string(hiddenSince));
        }
        step.kind = Step::Kind::kHideData;
        hiddenSince = line;
      } else if (argument == "restore") {
        if (hiddenSince == 0) {
          fail(line,
               "\"data_dir\": \"restore\" while bakkesmod/data is not "
               "hidden");
        }
        step.kind = Step::Kind::kRestoreData;
        hiddenSince = 0;
      } else {
        fail(line, "\"data_dir\" must be \"hide\" or \"restore\", found " +
                       shown(argument));
      }
    } else {
      fail(line, "unknown step " + jsonText(name) +
                     " (steps: match, wait, onload, reload, data_dir)");
    }
    step.line = line;
    steps.push_back(std::move(step));
  }
  return steps;
}

}  // namespace simhost
