// Match logs read row by row into Matches, with what cannot be read reported
// and skipped. Nothing is kept per row, so a log of any size is read in the
// same small memory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "civil_time.h"

namespace vantrelo::report {

// The rating the plugin writes when it could not read one.
inline constexpr std::int32_t kNoRating =
    std::numeric_limits<std::int32_t>::min();

// A playlist as rows name it: its id and its title.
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
  static constexpr std::int32_t kSmallIds = 1024;
  static constexpr std::uint32_t kNone = static_cast<std::uint32_t>(-1);

  std::vector<PlaylistKey> keys_;
  std::unordered_map<std::string, std::uint32_t> index_;  // "id\ntitle"
  std::vector<std::uint32_t> byId_ =
      std::vector<std::uint32_t>(kSmallIds, kNone);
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

// Reads one log file, a match at a time. An empty file (or one of blank
// lines) holds no matches and is no error.
// Part of a file, read as if it were all of it: from `offset` (the start of
// a line), at most `length` bytes, with `header` taken as read before.
struct LogRange {
  std::uint64_t offset = 0;
  std::uint64_t length = static_cast<std::uint64_t>(-1);
  std::vector<std::string> header;
};

class LogReader {
 public:
  // Opens the file; throws LogError when it cannot.
  LogReader(const std::filesystem::path& path, Playlists& playlists,
            ProblemSink problems, const LogRange& range = LogRange{});
  LogReader(LogReader&&) noexcept;
  LogReader& operator=(LogReader&&) noexcept;
  ~LogReader();

  // The next match; false at the end. Throws LogError.
  bool next(Match& match);
  std::uint64_t skippedRows() const;

  // Reads up to the first header row; false when there is none before the
  // end. Throws LogError for rows before it.
  bool readHeader();
  const std::vector<std::string>& firstHeader() const;
  // A header row with other columns than the first was met.
  bool headerChanged() const;
  // See CsvReader::reachedEnd() and linesRead().
  bool reachedEnd() const;
  std::uint64_t linesRead() const;
  // The time the next row without one would take.
  std::int64_t lastTime() const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

// Several logs as one history: their matches merged by time, each file's in
// its own order (a clock set back in one file does not reorder it), and
// matches of the same time in the order the files were given.
class MergedLogs {
 public:
  // Opens every file first; throws LogError.
  MergedLogs(const std::vector<std::filesystem::path>& paths,
             Playlists& playlists, const ProblemSink& problems);
  bool next(Match& match);
  std::uint64_t skippedRows() const;

 private:
  std::vector<LogReader> readers_;
  std::vector<Match> heads_;
  std::vector<bool> live_;
  bool started_ = false;
};

// Every match of some logs, in memory: for tests and small uses.
struct MatchLog {
  Playlists playlists;
  std::vector<Match> matches;
  std::uint64_t skippedRows = 0;

  std::int32_t playlistId(const Match& match) const {
    return playlists[match.playlist].id;
  }
  const std::string& title(const Match& match) const {
    return playlists[match.playlist].title;
  }
};

// Appends the matches of the files, merged as MergedLogs does.
void readLogFiles(const std::vector<std::filesystem::path>& paths,
                  MatchLog& log, const ProblemSink& problems);

}  // namespace vantrelo::report
