// The shared wording of figures.
#include "outputs/format.h"

#include <cctype>
#include <charconv>
#include <iterator>

#include "read/log_time.h"

namespace vantrelo::report {

namespace {

// A heading as it reads inside a sentence: "Goals" -> "goals".
std::string lowered(std::string_view heading) {
  std::string out(heading);
  for (char& c : out)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string skippedNote(const Summary& summary) {
  if (summary.skippedRows == 0) return {};
  return "; " +
         plural(summary.skippedRows, "unreadable row", "unreadable rows") +
         " skipped";
}

}  // namespace

std::string fixed(double value, int decimals) {
  // to_chars rounds exactly as printf does, at a tenth of its cost: the
  // chart writes thousands of coordinates.
  char text[64];
  const auto end = std::to_chars(std::begin(text), std::end(text), value,
                                 std::chars_format::fixed, decimals)
                       .ptr;
  return std::string(text, end);
}

std::string winPercent(std::uint64_t wins, std::uint64_t matches) {
  return fixed(100.0 * static_cast<double>(wins) / static_cast<double>(matches),
               1) +
         "%";
}

std::string perMatch(std::int64_t total, std::uint64_t matches) {
  return fixed(static_cast<double>(total) / static_cast<double>(matches), 2);
}

std::string signedChange(std::int64_t change) {
  return change > 0 ? "+" + std::to_string(change) : std::to_string(change);
}

std::string plural(std::uint64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string streakText(const Streak& streak) {
  if (streak.length == 0) return "-";
  return (streak.win ? "W" : "L") + std::to_string(streak.length);
}

std::string statNames() {
  std::string out;
  for (const Stat& stat : kStats)
    out +=
        out.empty() ? std::string(stat.heading) : ", " + lowered(stat.heading);
  return out;
}

std::string statRange() {
  return std::string(std::begin(kStats)->heading) + " to " +
         lowered(std::prev(std::end(kStats))->heading);
}

std::string winLoss(std::uint64_t wins, std::uint64_t losses) {
  return std::to_string(wins) + "–" + std::to_string(losses);
}

std::string sessionWhen(const Session& session) {
  if (!session.start || !session.end) return "time unknown";
  const std::string date = formatDate(*session.start);
  if (formatDate(*session.end) != date) {
    return formatDateMinutes(*session.start) + " – " +
           formatDateMinutes(*session.end);
  }
  const std::string start = formatClock(*session.start);
  const std::string end = formatClock(*session.end);
  return date + " " + (start == end ? start : start + "–" + end);
}

std::string intervalText(const Interval& interval) {
  return fixed(100 * interval.low, 0) + "–" + fixed(100 * interval.high, 0) +
         "%";
}

std::string insightTitle(const InsightTable& table) {
  if (table.name == "after_run")
    return "By the results just before, in the session";
  if (table.name == "match_in_session")
    return "By the match's number in its session";
  if (table.name == "hour_of_day") return "By the hour of day";
  return "By the day of the week";
}

std::string noMatches(const Summary& summary) {
  return "No matches" + skippedNote(summary) + ".\n";
}

std::string overview(const Summary& summary) {
  std::string out = plural(summary.overall.matches, "match", "matches");
  if (summary.firstTime && summary.lastTime) {
    const std::string first = formatDateMinutes(*summary.firstTime);
    const std::string last = formatDateMinutes(*summary.lastTime);
    out += first == last ? " on " + first : " from " + first + " to " + last;
  }
  return out + skippedNote(summary);
}

std::string playerName(const PlayerReport& player) {
  if (player.steamId) return "Steam ID " + std::to_string(*player.steamId);
  return player.files.empty() ? std::string("?") : player.files.front();
}

}  // namespace vantrelo::report
