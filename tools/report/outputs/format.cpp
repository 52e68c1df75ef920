// The shared wording of figures.
#include "outputs/format.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <iterator>

#include "read/log_time.h"

namespace vantrelo::report {

namespace {

// A heading as it reads inside a sentence: "Goals" -> "goals".
std::string lowered(std::string_view heading) {
  // Works byte by byte; the cast to unsigned char is needed because tolower is undefined for
  // negative values.
  std::string out(heading);
  for (char& c : out)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string skippedNote(const Summary& summary) {
  // Empty when no row was skipped, so callers append it without asking. Otherwise it brings its
  // own separator, as in "; 3 unreadable rows skipped".
  if (summary.skippedRows == 0) return {};
  return "; " +
         plural(summary.skippedRows, "unreadable row", "unreadable rows") +
         " skipped";
}

// Where the session stands, as the note's table sees it.
std::string nowState(const NowNote& note) {
  const Streak& run = note.session.streak;
  if (note.table->definition->speaksOf == SessionState::kRun) {
    const char* kind = run.win ? "win" : "loss";
    // A run of one reads "1 loss", without "in a row".
    if (run.length == 1) return std::string("1 ") + kind;
    return plural(run.length, kind, run.win ? "wins" : "losses") + " in a row";
  }
  return plural(note.session.matches, "match", "matches") +
         " into this session";
}

// "31% (25–37%) of 240 matches after 2 losses in a row"
std::string describe(const InsightGroup& group) {
  return rateAndRange(group) + " of " +
         plural(group.matches, "match", "matches") + " " +
         std::string(group.phrase);
}

// The finding's first group is the matches played past the stopping point, its second the rest.
// Reads table.stopRule without a check, so it must be set.
std::string stopRuleText(const InsightTable& table, const Finding& finding) {
  const InsightGroup& skipped = table.groups[finding.first];
  const InsightGroup& played = table.groups[finding.second];
  const StopRuleFigures& stop = *table.stopRule;
  return "Had you stopped each session at " +
         std::to_string(table.definition->stopLosses) +
         " losses in a row, you would have skipped " +
         plural(skipped.matches, "match", "matches") + " in " +
         plural(stop.sessions, "session", "sessions") + ". You won " +
         rateAndRange(skipped) + " of them and " + rateAndRange(played) +
         " of the rest; in ranked play they moved your ratings by " +
         signedChange(stop.ratingChange) + ".";
}

}  // namespace

std::string familyLevelText() { return percent(kFamilyLevel) + "%"; }

std::string familyLevelInReports() {
  // Rounded rather than cut off, since the division can land a hair under a whole number: a level
  // of 0.05 gives "1 report of 20".
  return "1 report of " + std::to_string(std::llround(1 / kFamilyLevel));
}

std::string plural(std::uint64_t count, const char* one, const char* many) {
  // Only 1 takes the singular; 0 reads "0 matches".
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// "W3" or "L2"; a dash when there is no streak.
std::string streakText(const Streak& streak) {
  if (streak.length == 0) return "-";
  return (streak.win ? "W" : "L") + std::to_string(streak.length);
}

std::string statNames() {
  std::string out;
  // Only the first heading keeps its capital, and the last is joined by "and": headings A, B and C
  // give "A, b and c".
  for (auto stat = std::begin(kStats); stat != std::end(kStats); ++stat) {
    if (stat == std::begin(kStats)) {
      out = stat->heading;
    } else {
      out += (stat + 1 == std::end(kStats) ? " and " : ", ") +
             lowered(stat->heading);
    }
  }
  return out;
}

std::string winLoss(std::uint64_t wins, std::uint64_t losses) {
  return std::to_string(wins) + "–" + std::to_string(losses);
}

std::string sessionWhen(const Session& session) {
  // Both ends must be known; one alone is not shown.
  if (!session.start || !session.end) return "time unknown";
  const std::string date = formatDate(*session.start);
  // Compares the dates as printed, so a session running past midnight shows the date at both ends.
  if (formatDate(*session.end) != date) {
    return formatDateMinutes(*session.start) + " – " +
           formatDateMinutes(*session.end);
  }
  const std::string start = formatClock(*session.start);
  const std::string end = formatClock(*session.end);
  // A session that starts and ends in the same minute shows one clock time, not a range.
  return date + " " + (start == end ? start : start + "–" + end);
}

std::string intervalText(const Interval& interval) {
  // The percent sign is written once, after the upper bound: "25–37%".
  return percent(interval.low) + "–" + percent(interval.high) + "%";
}

std::string rateAndRange(const InsightGroup& group) {
  return percent(group.wins, group.matches) + "% (" +
         intervalText(group.interval) + ")";
}

std::string findingText(const InsightTable& table) {
  // value() throws when the table holds no finding; verdictText comes here only for
  // Verdict::kFinding.
  const Finding& finding = table.finding.value();
  if (table.definition->finding == FindingKind::kStopRule) {
    return stopRuleText(table, finding);
  }
  return "You won " + describe(table.groups[finding.first]) + ", and " +
         describe(table.groups[finding.second]) + ".";
}

std::string verdictText(const InsightTable& table) {
  // Every verdict but kFinding returns a fixed text; kFinding leaves the switch for the full
  // sentence. There is no default, so a compiler that checks switches can point out a verdict
  // added later.
  switch (table.verdict()) {
    case Verdict::kTooFewToTell:
      return std::string(kTooFewToTell);
    case Verdict::kNoClearDifference:
      return std::string(kNoClearDifference);
    case Verdict::kTooFewPerGroup:
      return std::string(kTooFewPerGroup);
    case Verdict::kFinding:
      break;
  }
  return findingText(table);
}

std::string nowText(const Summary& summary, const NowNote& note) {
  const InsightGroup& group = *note.group;
  std::string phrase(group.phrase);
  // The phrase is worded for the middle of a sentence but starts one here, so its first letter is
  // raised; an empty phrase has none to raise. The result reads like "Now: 2 losses in a row.
  // After 2 losses in a row you have won 31% (25–37%) of 240 matches; 48% overall."
  if (!phrase.empty()) {
    phrase[0] =
        static_cast<char>(std::toupper(static_cast<unsigned char>(phrase[0])));
  }
  return "Now: " + nowState(note) + ". " + phrase + " you have won " +
         rateAndRange(group) + " of " +
         plural(group.matches, "match", "matches") + "; " +
         percent(summary.overall.wins, summary.overall.matches) + "% overall.";
}

std::string noMatches(const Summary& summary) {
  return "No matches" + skippedNote(summary) + ".\n";
}

std::string overview(const Summary& summary) {
  std::string out = plural(summary.overall.matches, "match", "matches");
  // The dates are given only when both ends are known; otherwise the count stands alone.
  if (summary.firstTime && summary.lastTime) {
    const std::string first = formatDateMinutes(*summary.firstTime);
    const std::string last = formatDateMinutes(*summary.lastTime);
    // Compared as text, to the minute, so matches within one minute read "on" a time rather than
    // "from" and "to" the same one.
    out += first == last ? " on " + first : " from " + first + " to " + last;
  }
  return out + skippedNote(summary);
}

std::string playerName(const PlayerReport& player) {
  // The Steam ID comes first, then the first file's name; the question mark keeps front() from
  // being called on an empty list.
  if (player.steamId) return "Steam ID " + std::to_string(*player.steamId);
  return player.files.empty() ? std::string("?") : player.files.front();
}

}  // namespace vantrelo::report
