// Match logs read row by row into Matches, with what cannot be read reported
// and skipped. Nothing is kept per row, so a log of any size is read in the
// same small memory (but for rows whose date order is not known yet).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <istream>
#include <limits>
#include <map>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "civil_time.h"
#include "csv_reader.h"

namespace vantrelo::report {

// The rating the plugin writes when it could not read one.
inline constexpr std::int32_t kNoRating =
    std::numeric_limits<std::int32_t>::min();

// A playlist as rows name it: its id and its title (valid UTF-8).
struct PlaylistKey {
  std::int32_t id;
  std::string title;
};

// Each id and title pair met in the logs, once; matches refer to them by
// index.
class Playlists {
 public:
  std::uint32_t intern(std::int32_t id, std::string_view title);
  const PlaylistKey& operator[](std::uint32_t index) const {
    return keys_[index];
  }
  std::size_t size() const { return keys_.size(); }

 private:
  std::vector<PlaylistKey> keys_;
  std::map<std::pair<std::int32_t, std::string>, std::uint32_t> index_;
};

struct Match {
  // When the match ended. A row with no readable time takes the time of the
  // row before it in its file (kNoTime for the first rows), so it keeps its
  // place; timeKnown tells them apart.
  std::int64_t time = kNoTime;
  std::int32_t rating = kNoRating;  // "MMR"
  std::uint32_t playlist = 0;       // index into Playlists
  std::int32_t goals = 0;
  std::int32_t assists = 0;
  std::int32_t saves = 0;
  std::int32_t shots = 0;
  std::int32_t demos = 0;
  bool win = false;
  bool mvp = false;
  bool ranked = false;
  bool timeKnown = false;
};

// A row that was skipped, and why.
struct Problem {
  std::string file;
  std::uint64_t line;
  std::string message;
};
using ProblemSink = std::function<void(const Problem&)>;

// A log that cannot be used at all: it cannot be opened or read, or it has
// data but no header row. The message names the file.
class LogError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads one log, a match at a time. An empty log (or one of blank lines)
// holds no matches and is no error.
class LogReader {
 public:
  // `name` names the log in messages.
  LogReader(std::unique_ptr<std::istream> in, std::string name,
            Playlists& playlists, ProblemSink problems);

  // The next match; false at the end. Throws LogError.
  bool next(Match& match);
  std::uint64_t skippedRows() const { return skipped_; }

 private:
  // Where each known column sits in the rows under one header; -1 if absent.
  static constexpr int kColumns = 12;
  struct Layout {
    int index[kColumns];
    std::size_t width = 0;
  };

  // A row read, but not yet placed in time: a slashed date waits until the
  // file shows which of its numbers is the month.
  struct Row {
    bool skipped = false;  // a problem to report in its turn
    Problem problem;
    Match match;
    Timestamp slashed;  // kind kSlashed when the time waits on it
    std::string stampText;
  };

  bool readRow(std::span<const std::string_view> fields, Row& row);
  bool fail(Row& row, std::string message);
  // Reports a skipped row, or gives the match its time; false when skipped.
  bool place(Row& row);
  void skip(std::uint64_t line, std::string message);
  void setLayout(std::span<const std::string_view> header);
  void learnOrder(const Timestamp& stamp);

  std::unique_ptr<std::istream> in_;
  CsvReader reader_;
  std::string name_;
  Playlists& playlists_;
  ProblemSink problems_;
  Layout layout_{};
  bool haveHeader_ = false;
  std::uint64_t skipped_ = 0;
  std::int64_t lastTime_ = kNoTime;
  TimestampReader stamps_;
  enum class Order {
    kUnknown,
    kMonthFirst,
    kDayFirst
  } order_ = Order::kUnknown;
  std::deque<Row> held_;  // from the first slashed date of unknown order
  bool ended_ = false;
  std::string title_;
};

// Several logs as one history: their matches merged by time, each log's in
// its own order (a clock set back in one does not reorder it), and matches
// of the same time in the order the logs were given.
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
