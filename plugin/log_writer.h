// The match log writer: appends each row to its player's log; while the log
// cannot take rows, to the pending file beside it; while neither can, keeps
// them in memory. Pending rows go into the log exactly once, even across a
// stop at any point of the merge.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "log_files.h"

class LogWriter {
 public:
  // Rows that wait in memory at most, oldest dropped beyond it.
  static constexpr std::size_t kMaxWaitingRows = 1000;

  // Writes through `stream`, which stays closed between appends; the logs
  // live in `dataDir`.
  explicit LogWriter(std::ofstream& stream,
                     std::filesystem::path dataDir = logfiles::kDataDir);
  LogWriter(const LogWriter&) = delete;
  LogWriter& operator=(const LogWriter&) = delete;
  virtual ~LogWriter() = default;

  // Queues a data row (CR LF ended) for the log of `steamId`.
  void add(std::uint64_t steamId, std::string row);
  // Appends what is queued, each log's rows in one write, oldest first: to
  // the log, else to its pending file, else they stay queued. Also retries
  // removing merged pending files that could not be removed before.
  void flush();

  std::size_t waitingRows() const { return waiting_.size(); }

 protected:
  // Removes a merged pending file; true when it is gone. Tests stand in a
  // file that cannot be removed here.
  virtual bool removeFile(const std::filesystem::path& file);
  // Closes `file`, just written through the stream; false when the close
  // failed, and then the bytes written may all be in it or only some. Tests
  // stand in a close that fails after every byte got in here.
  virtual bool closeWritten(const std::filesystem::path& file);

 private:
  struct Row {
    std::uint64_t steamId;
    std::string bytes;
  };
  // A pending file renamed for a merge: `merged` once this writer has
  // appended its rows, so only its removal is left.
  struct Merging {
    std::uint64_t offset;
    bool merged;
  };
  // What the writer knows of one player's files. One game writes a log at a
  // time, so what the writer did itself is all that changes them.
  struct Log {
    std::filesystem::path path;
    bool scanned = false;
    bool pendingExists = false;
    bool pendingWhole = true;
    std::string_view lineEnd;  // what the log lacks of its last line end
    bool endChecked = false;
    std::vector<Merging> merging;  // by offset
  };

  std::filesystem::path pendingPath(std::uint64_t steamId) const;
  std::filesystem::path mergingPath(std::uint64_t steamId,
                                    std::uint64_t offset) const;

  void scan(std::uint64_t steamId, Log& log);
  void checkLogEnd(Log& log);
  bool repairPending(std::uint64_t steamId, Log& log);
  bool appendToLog(std::uint64_t steamId, Log& log, const std::string& rows);
  bool appendToPending(std::uint64_t steamId, Log& log,
                       const std::string& rows);
  bool mergePending(std::uint64_t steamId, Log& log);
  // Renames `file` to the merging name for the log's present size, after
  // giving the log its missing line end; nullopt when that cannot be done
  // now, `error` telling why when the rename itself failed.
  std::optional<std::uint64_t> renameForMerge(std::uint64_t steamId, Log& log,
                                              const std::filesystem::path& file,
                                              std::error_code& error);
  bool settleMerging(std::uint64_t steamId, Log& log);
  // Appends what the log still lacks of one merging file's rows.
  bool settle(std::uint64_t steamId, Log& log, Merging& merging);
  void removeMerged(std::uint64_t steamId, Log& log);

  // Opens `file` for appending through the stream: its size, or -1 when it
  // cannot be opened or sized (then the stream is closed).
  std::streamoff openForAppend(const std::filesystem::path& file);
  // Writes `bytes` to the open file in one write and closes it. A write that
  // fails part-way is taken back to `size`, so no file keeps half a row.
  bool writeAndClose(const std::filesystem::path& file, std::streamoff size,
                     const std::string& bytes);
  // writeAndClose on the open log, `size` bytes long, keeping what the
  // writer knows of its end; the header goes before `bytes` into an empty
  // log.
  bool writeToLog(Log& log, std::streamoff size, std::string bytes);

  std::ofstream& logStream;
  std::filesystem::path dataDir_;
  std::deque<Row> waiting_;
  std::map<std::uint64_t, Log> logs_;
};
