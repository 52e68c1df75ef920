// Match logs read row by row into Matches, with what cannot be read reported
// and skipped. A log is read through as a stream: only rows whose date order
// is not known yet are held (a log with pending files is read from memory,
// settled first; see collect.h).
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <istream>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "log_row.h"
#include "read/csv_reader.h"
#include "read/log_time.h"

namespace vantrelo::report {

struct Match {
  // When the match ended; nullopt when its row has no readable time.
  std::optional<LocalTime> time;
  // Where it sits in time: its own time, or for a row without one the place
  // of the row before it in its file (nullopt for a file's first rows), so
  // it keeps its place among the others.
  std::optional<LocalTime> place;
  std::int32_t rating = kNoRating;  // "MMR"
  std::int32_t playlistId = 0;
  std::string playlistTitle;  // valid UTF-8, may be empty
  std::int32_t goals = 0;
  std::int32_t assists = 0;
  std::int32_t saves = 0;
  std::int32_t shots = 0;
  std::int32_t demos = 0;
  bool win = false;
  bool mvp = false;
  bool ranked = false;
};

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

// What the reader takes from each of the log's columns.
enum class Field {
  kAssists,
  kDemos,
  kGoals,
  kMmr,
  kMvp,
  kPlaylist,
  kPlaylistId,
  kRanked,
  kSaves,
  kShots,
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
    {logcolumn::kAssists, Field::kAssists},
    {logcolumn::kDemos, Field::kDemos},
    {logcolumn::kGoals, Field::kGoals},
    {logcolumn::kMmr, Field::kMmr},
    {logcolumn::kMvp, Field::kMvp},
    {logcolumn::kPlaylist, Field::kPlaylist},
    {logcolumn::kPlaylistId, Field::kPlaylistId},
    {logcolumn::kRanked, Field::kRanked},
    {logcolumn::kSaves, Field::kSaves},
    {logcolumn::kScore, Field::kIgnored},
    {logcolumn::kShots, Field::kShots},
    {logcolumn::kTimestamp, Field::kTimestamp},
    {logcolumn::kWin, Field::kWin},
};

// Whether `uses` says what becomes of every column the plugin writes.
constexpr bool handlesEveryColumn(std::span<const ColumnUse> uses) {
  for (const std::string_view column : kLogColumns) {
    bool found = false;
    for (const ColumnUse& use : uses) found = found || use.name == column;
    if (!found) return false;
  }
  return true;
}
static_assert(handlesEveryColumn(kColumnUses),
              "a column of the log that the reader neither reads nor ignores");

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
  // A row read, but not yet placed in time: a slashed date waits until the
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
  // Reports a skipped row, or gives the match its time; false when skipped.
  bool place(Row& row);
  bool placeSlashed(Row& row);
  void skip(std::uint64_t line, std::string message);
  void learnOrder(const Timestamp& stamp);

  std::unique_ptr<std::istream> in_;
  CsvReader reader_;
  std::string name_;
  ProblemSink problems_;
  std::array<int, kFields> layout_{};  // each field's column, -1 if absent
  std::size_t width_ = 0;
  bool haveHeader_ = false;
  std::uint64_t skipped_ = 0;
  std::optional<LocalTime> lastPlace_;
  enum class Order {
    kUnknown,
    kMonthFirst,
    kDayFirst
  } order_ = Order::kUnknown;
  std::deque<Row> held_;  // from the first slashed date of unknown order
  bool ended_ = false;
};

// Several logs as one history: their matches merged by place in time, each
// log's in its own order (a clock set back in one does not reorder it), and
// matches of the same time in the order the logs were given.
class MergedLogs {
 public:
  explicit MergedLogs(std::vector<LogReader> readers);
  bool next(Match& match);
  std::uint64_t skippedRows() const;

 private:
  std::vector<LogReader> readers_;
  std::vector<Match> heads_;
  std::vector<bool> live_;
  bool started_ = false;
};

}  // namespace vantrelo::report
