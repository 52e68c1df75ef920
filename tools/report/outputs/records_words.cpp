// Records and spreads in words, their figures read from the summary.
#include "outputs/records_words.h"

#include <cctype>

#include "outputs/format.h"
#include "text/numbers.h"

namespace vantrelo::report {

namespace {

// Words the records as lines and the spreads as rows of cells. recordLines joins the stats, runs,
// peaks and best sessions into one list, looking up playlist names in the summary by id.
// spreadRows gives cells with the heading as the first row and leaves widths and alignment to its
// caller. A missing time is put into words, so a record is not dropped for want of a date.
std::string whenText(const std::optional<LocalTime>& time) {
  return time ? formatDateTime(*time) : "a match without a time";
}

std::string lowerCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // tolower is undefined for a negative value other than EOF, and a char above 127 is negative
    // where char is signed; the cast prevents that.
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

std::string runText(const char* what, const RunRecord& run) {
  std::string out = std::string("Longest run of ") + what + ": ";
  // A run of length 0 has no first or last match to name, so the text stops before the dates.
  if (run.length == 0) return out + "none yet";
  return out + std::to_string(run.length) + ", from " + whenText(run.first) +
         " to " + whenText(run.last);
}

}  // namespace

std::string statRecordText(const Stat& stat, const StatRecords& records,
                           const Summary& summary) {
  const std::string name(stat.heading);
  // This must come before front, which is undefined on an empty container. It covers a stat that
  // has no best match yet.
  if (records.best.empty()) return name + ": no " + lowerCase(name) + " yet";
  // The sentence says "first", so the earliest match with the best value must stand at the front
  // of the list.
  const RecordMatch& best = records.best.front();
  const std::uint64_t matches = summary.overall.matches;
  std::string out = name + ": " + std::to_string(best.value) + ", reached in " +
                    grouped(records.reached) + " of your " + grouped(matches) +
                    (matches == 1 ? " match, " : " matches, ");
  out += best.time ? "first on " + formatDateTime(*best.time)
                   : std::string("first in a match without a time");
  // number counts from 0, so 16 is shown as match 17.
  out += " (match " + std::to_string(best.number + 1) + ", " +
         summary.playlist(best.playlistId).name + ", " +
         (best.win ? "a win" : "a loss") + ")";
  return best.fresh ? out + ", new" : out;
}

std::vector<std::string> recordLines(const Summary& summary) {
  std::vector<std::string> lines;
  for (std::size_t s = 0; s < std::size(kStats); ++s) {
    // The same index is used for the stat and its records, so the two lists must keep one order.
    lines.push_back(
        statRecordText(kStats[s], summary.records.stats[s], summary));
  }
  lines.push_back(runText("wins", summary.records.longestWins));
  lines.push_back(runText("losses", summary.records.longestLosses));
  for (const PeakRecord& peak : summary.records.peaks) {
    lines.push_back("Peak rating in " + summary.playlist(peak.playlistId).name +
                    ": " + std::to_string(peak.rating) + ", first on " +
                    whenText(peak.time));
  }
  for (const SessionRecord& best : summary.records.bestSessions) {
    lines.push_back(
        "Best session in " + summary.playlist(best.playlistId).name +
        ": rating " + signedChange(best.change) + ", " +
        winLoss(best.wins, best.losses) + ", from " + whenText(best.start));
  }
  return lines;
}

std::string barText(const SpreadBar& bar) {
  const std::string from = std::to_string(bar.from);
  // The open bar has to be handled first, because to is read without a check after it. A closed
  // bar from 4 to 4 is written "4", and one from 300 to 399 "300–399".
  if (!bar.to) return from + " or more";
  if (*bar.to == bar.from) return from;
  return from + "–" + std::to_string(*bar.to);
}

std::vector<std::vector<std::string>> spreadRows(const Stat& stat,
                                                 const StatSpread& spread) {
  // The heading has five cells and so has each row below; a caller that gives an alignment per
  // column relies on that number.
  std::vector<std::vector<std::string>> rows = {
      {std::string(stat.heading), "Matches", "W–L", "Win %", "95% range"}};
  for (const SpreadBar& bar : spread.bars) {
    // With no matches there is no win rate to give, so the rate and its range become "-", while
    // the counts are still written.
    const bool empty = bar.matches == 0;
    rows.push_back({barText(bar), std::to_string(bar.matches),
                    winLoss(bar.wins, bar.matches - bar.wins),
                    empty ? "-" : winPercent(bar.wins, bar.matches),
                    empty ? "-" : intervalText(bar.range)});
  }
  return rows;
}

}  // namespace vantrelo::report
