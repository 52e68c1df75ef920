// Match logs read row by row into Matches, with what cannot be read reported
// and skipped. A log is read through as a stream: only rows whose date order
// is not known yet are held (a log with pending files is read from memory,
// settled first, by figures/collect.cpp).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <istream>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "log_row.h"
#include "read/csv_reader.h"
#include "read/date_order.h"
#include "read/log_time.h"
#include "read/match.h"

namespace vantrelo::report {

// A row that was skipped, and why; or a note on a log that is read all the
// same (its header missing).
struct Problem {
  enum class Kind { kSkippedRow, kNote };
  std::string file;
  std::uint64_t line;
  std::string message;
  Kind kind = Kind::kSkippedRow;
};
using ProblemSink = std::function<void(const Problem&)>;

// A log that cannot be used at all: it cannot be opened or read, or it has
// data but no header row. The message names the file.
class LogError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What the reader takes from each of the log's columns besides the
// statistics, which kStats names.
enum class Field {
  kMmr,
  kMvp,
  kPlaylist,
  kPlaylistId,
  kRanked,
  kTimestamp,
  kWin,
  kIgnored,  // read past on purpose: nothing the report shows uses it
};
inline constexpr std::size_t kFields =
    static_cast<std::size_t>(Field::kIgnored);

struct ColumnUse {
  std::string_view name;
  Field field;
};
inline constexpr ColumnUse kColumnUses[] = {
    {logcolumn::kMmr, Field::kMmr},
    {logcolumn::kMvp, Field::kMvp},
    {logcolumn::kPlaylist, Field::kPlaylist},
    {logcolumn::kPlaylistId, Field::kPlaylistId},
    {logcolumn::kRanked, Field::kRanked},
    {logcolumn::kTimestamp, Field::kTimestamp},
    {logcolumn::kWin, Field::kWin},
};

// Whether `uses` and `stats` together say what becomes of every column the
// plugin writes, each column once: a statistic made of an ignored column
// must leave the ignored ones.
constexpr bool handlesEveryColumn(std::span<const ColumnUse> uses,
                                  std::span<const Stat> stats = kStats) {
  for (const std::string_view column : kLogColumns) {
    int found = 0;
    for (const ColumnUse& use : uses) found += use.name == column ? 1 : 0;
    for (const Stat& stat : stats) found += stat.column == column ? 1 : 0;
    if (found != 1) return false;
  }
  return true;
}
static_assert(handlesEveryColumn(kColumnUses),
              "a column of the log that the reader neither reads nor "
              "ignores, or names twice");

// Reads one log, a match at a time. An empty log (or one of blank lines)
// holds no matches and is no error.
class LogReader {
 public:
  // `name` names the log in messages.
  LogReader(std::unique_ptr<std::istream> in, std::string name,
            ProblemSink problems);

  // The next match; false at the end. Throws LogError.
  bool next(Match& match);
  std::uint64_t skippedRows() const { return skipped_; }

 private:
  // A row read, but not yet given its time: a slashed date waits until the
  // file shows which of its numbers is the month.
  struct Row {
    std::uint64_t line = 0;
    std::optional<std::string> problem;  // why it is skipped
    Match match;
    Timestamp slashed;  // kind kSlashed when the time waits on it
    std::string stampText;
  };
  // A data row's fields as the header lays them out.
  struct Cells;

  void setLayout(std::span<const std::string_view> header);
  bool readRow(std::span<const std::string_view> fields, Row& row);
  std::optional<Cells> mendTitle(std::span<const std::string_view> fields,
                                 Row& row);
  bool readNumbers(const Cells& cells, Row& row);
  bool readTime(const Cells& cells, Row& row);
  void readTitle(const Cells& cells, Match& match);
  bool fail(Row& row, std::string message);
  bool readRecord(Row& row);
  bool readHeaderless(std::span<const std::string_view> fields, Row& row);
  // Reports a skipped row, or gives the match its times; false when
  // skipped.
  bool readyMatch(Row& row);
  void skip(std::uint64_t line, std::string message);

  std::unique_ptr<std::istream> in_;
  CsvReader reader_;
  std::string name_;
  ProblemSink problems_;
  // Each field's column, then each statistic's; -1 where absent.
  std::array<int, kFields + std::size(kStats)> layout_{};
  std::size_t width_ = 0;
  bool haveHeader_ = false;
  std::uint64_t skipped_ = 0;
  std::optional<LocalTime> lastSortTime_;
  DateOrder dates_;
  std::deque<Row> held_;  // from the first slashed date of unknown order
  bool ended_ = false;
};

}  // namespace vantrelo::report
