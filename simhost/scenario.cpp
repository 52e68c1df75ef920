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
using MatchField = std::pair<std::string, FieldReader>;

// A field that sets one member of the match state through `read`, which
// checks the value's type and range and names the field in its message.
template <typename Member, typename Read>
MatchField memberField(const char* name, Member sim::MatchState::*member,
                       Read read) {
  return {name, [name, member, read](Step& s, const json& v, int line) {
            s.match.*member = read(v, name, line);
          }};
}

MatchField flagField(const char* name, bool sim::MatchState::*member) {
  return memberField(name, member, boolean);
}

template <typename Integer>
MatchField numberField(const char* name, Integer sim::MatchState::*member) {
  return memberField(name, member, [](const json& v, const char* n, int line) {
    return integer<Integer>(v, n, line);
  });
}

// The fields of a match step, in the order the format lists them.
const std::vector<MatchField>& matchFields() {
  using M = sim::MatchState;
  static const std::vector<MatchField> fields = {
      numberField("steam_id", &M::steamId),
      flagField("online", &M::inOnlineGame),
      flagField("online_game", &M::hasOnlineGame),
      flagField("lan", &M::lan),
      flagField("private", &M::privateMatch),
      numberField("playlist_id", &M::playlistId),
      memberField("playlist", &M::playlistTitle, text),
      numberField("ranked", &M::ranked),
      flagField("player", &M::hasPlayer),
      flagField("pri", &M::hasPri),
      numberField("team", &M::playerTeam),
      {"winner",
       [](Step& s, const json& v, int line) {
         s.match.hasWinner = !v.is_null();
         if (s.match.hasWinner) {
           s.match.winnerTeam = integer<std::uint8_t>(v, "winner", line);
         }
       }},
      numberField("goals", &M::goals),
      numberField("assists", &M::assists),
      numberField("saves", &M::saves),
      numberField("demos", &M::demolishes),
      numberField("shots", &M::shots),
      numberField("score", &M::score),
      numberField("mvp", &M::mvp),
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

// A data_dir step. `hiddenSince` is the line of the hide step in force, 0
// when none is: hide and restore must alternate.
Step dataDirStep(const json& argument, int line, int& hiddenSince) {
  Step step;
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
  return step;
}

// One step from a line that is neither blank nor a comment.
Step parseStep(std::string_view content, int line, int& hiddenSince) {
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
  } else if (name == "onload" || name == "reload") {
    mustBeTrue(argument, name, line);
    step.kind = name == "onload" ? Step::Kind::kOnload : Step::Kind::kReload;
  } else if (name == "data_dir") {
    step = dataDirStep(argument, line, hiddenSince);
  } else {
    fail(line, "unknown step " + jsonText(name) +
                   " (steps: match, wait, onload, reload, data_dir)");
  }
  step.line = line;
  return step;
}

}  // namespace

std::vector<Step> parseScenario(std::string_view text) {
  std::vector<Step> steps;
  int hiddenSince = 0;
  int line = 0;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view content = text.substr(start, end - start);
    start = end + 1;
    ++line;
    if (!content.empty() && content.back() == '\r') content.remove_suffix(1);
    if (!blankOrComment(content)) {
      steps.push_back(parseStep(content, line, hiddenSince));
    }
  }
  return steps;
}

}  // namespace simhost
