// The match log's row encoding: RFC 4180 fields, CR LF row ends, and the
// text of ratings and times.
#include "log_row.h"

#include <ctime>
#include <limits>

namespace {

// Only a field holding a separator, a quote or a line break is quoted, so
// every other field is written exactly as logs from before quoting hold it.
void appendField(std::string& line, const std::string& field) {
  if (field.find_first_of(",\"\r\n") == std::string::npos) {
    line += field;
    return;
  }
  line += '"';
  for (const char c : field) {
    if (c == '"') line += '"';
    line += c;
  }
  line += '"';
}

}  // namespace

std::string csvRow(const MatchRecord& record, Cells cells) {
  std::string line;
  const char* separator = "";
  for (const auto& [name, value] : record) {
    line += separator;
    separator = ",";
    appendField(line, cells == Cells::kNames ? name : value);
  }
  line += "\r\n";
  return line;
}

const std::string& logHeader() {
  static const std::string header = [] {
    MatchRecord names;
    for (const std::string_view name : kLogColumns) names[std::string(name)];
    return csvRow(names, Cells::kNames);
  }();
  return header;
}

std::int32_t wholeRating(float rating) {
  const auto value = static_cast<double>(rating);
  if (value > -2147483649.0 && value < 2147483648.0) {
    return static_cast<std::int32_t>(value);
  }
  return kNoRating;
}

std::string localTimestamp() {
  const std::time_t now = std::time(nullptr);
  if (now == static_cast<std::time_t>(-1)) return {};
  std::tm local{};
#if defined(_WIN32)
  if (localtime_s(&local, &now) != 0) return {};
#else
  if (localtime_r(&now, &local) == nullptr) return {};
#endif
  char text[32];
  const std::size_t length =
      std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return std::string(text, length);
}
