// The match log writer; see log_writer.h. The common path is one open for
// appending, one write and one close; pending files and merges cost more,
// and only when they happen.
#include "log_writer.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include "log_row.h"

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

// Brings the file's bytes to the disk, so a power loss after a merge cannot
// lose rows whose pending file is about to go.
bool syncToDisk(const fs::path& file) {
#if defined(_WIN32)
  const HANDLE handle =
      CreateFileW(file.c_str(), GENERIC_WRITE,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const bool flushed = FlushFileBuffers(handle) != 0;
  CloseHandle(handle);
  return flushed;
#else
  const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool flushed = ::fsync(fd) == 0;
  ::close(fd);
  return flushed;
#endif
}

// Reads the file's bytes from `offset`, at most `count` of them; false when
// it cannot be read.
bool readBytes(const fs::path& file, std::uint64_t offset, std::size_t count,
               std::string& bytes) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size < 0) return false;
  const auto end = static_cast<std::uint64_t>(size);
  if (offset >= end) {
    bytes.clear();
    return true;
  }
  bytes.resize(
      static_cast<std::size_t>(std::min<std::uint64_t>(end - offset, count)));
  in.seekg(static_cast<std::streamoff>(offset));
  return static_cast<bool>(
      in.read(bytes.data(), static_cast<std::streamsize>(bytes.size())));
}

bool readAll(const fs::path& file, std::string& bytes) {
  return readBytes(file, 0, std::string::npos, bytes);
}

// A file name as narrow text; empty for one that has no such form.
std::string nameOf(const fs::directory_entry& entry) {
  try {
    return entry.path().filename().string();
  } catch (...) {
    return {};
  }
}

}  // namespace

LogWriter::LogWriter(std::ofstream& stream, fs::path dataDir)
    : logStream(stream), dataDir_(std::move(dataDir)) {
  // Unbuffered, so each append reaches the file in the one write that makes
  // it.
  logStream.rdbuf()->pubsetbuf(nullptr, 0);
}

fs::path LogWriter::pendingPath(std::uint64_t steamId) const {
  return dataDir_ / logfiles::pendingName(steamId);
}

fs::path LogWriter::mergingPath(std::uint64_t steamId,
                                std::uint64_t offset) const {
  return dataDir_ / logfiles::mergingName(steamId, offset);
}

void LogWriter::add(std::uint64_t steamId, std::string row) {
  waiting_.push_back({steamId, std::move(row)});
}

void LogWriter::flush() {
  // Each log's rows go in one append, oldest first; a log that can take them
  // nowhere keeps them all, so their order never changes.
  std::vector<std::uint64_t> order;
  for (const Row& row : waiting_) {
    if (std::find(order.begin(), order.end(), row.steamId) == order.end()) {
      order.push_back(row.steamId);
    }
  }
  std::vector<std::uint64_t> written;
  for (const std::uint64_t steamId : order) {
    std::string rows;
    for (const Row& row : waiting_) {
      if (row.steamId == steamId) rows += row.bytes;
    }
    Log& log = logs_[steamId];
    if (log.path.empty()) log.path = dataDir_ / logfiles::logName(steamId);
    if (!log.scanned) scan(steamId, log);
    if (appendToLog(steamId, log, rows) ||
        appendToPending(steamId, log, rows)) {
      written.push_back(steamId);
    }
  }
  std::erase_if(waiting_, [&](const Row& row) {
    return std::find(written.begin(), written.end(), row.steamId) !=
           written.end();
  });
  while (waiting_.size() > kMaxWaitingRows) waiting_.pop_front();
  for (auto& [steamId, log] : logs_) removeMerged(steamId, log);
}

void LogWriter::scan(std::uint64_t steamId, Log& log) {
  // Once per log and lifetime: the files a stop may have left beside it and
  // the log's last byte. After this the writer's own bookkeeping is enough.
  std::error_code error;
  fs::directory_iterator entries(dataDir_, error);
  if (error) return;  // No folder yet: looked at again with the next row.
  log.merging.clear();
  log.pendingExists = false;
  for (; entries != fs::directory_iterator(); entries.increment(error)) {
    if (error) return;
    const auto name = logfiles::parseName(nameOf(*entries));
    if (!name || name->steamId != steamId) continue;
    if (name->kind == logfiles::Kind::kPending) log.pendingExists = true;
    if (name->kind == logfiles::Kind::kMerging) {
      log.merging.push_back({name->offset, false});
    }
  }
  std::sort(
      log.merging.begin(), log.merging.end(),
      [](const Merging& a, const Merging& b) { return a.offset < b.offset; });
  log.pendingWhole = !log.pendingExists;
  checkLogEnd(log);
  log.scanned = true;
}

void LogWriter::checkLogEnd(Log& log) {
  std::ifstream in(log.path, std::ios::binary | std::ios::ate);
  char last = '\n';
  if (in && in.tellg() > 0 && in.seekg(-1, std::ios::end) && in.get(last)) {
    log.lineEnd = logfiles::lineEndFor(std::string_view(&last, 1));
  }
  log.endChecked = true;
}

bool LogWriter::repairPending(std::uint64_t steamId, Log& log) {
  // A pending file cut short gives up its cut row, and only that, before
  // anything is appended after it.
  const fs::path pending = pendingPath(steamId);
  std::string bytes;
  if (!readAll(pending, bytes)) {
    // Removed by hand: nothing left to repair.
    std::error_code error;
    if (fs::exists(pending, error) || error) return false;
    log.pendingExists = false;
  }
  const std::size_t whole = logfiles::wholeLength(bytes);
  if (whole < bytes.size()) {
    std::error_code error;
    fs::resize_file(pending, whole, error);
    if (error) return false;
  }
  log.pendingWhole = true;
  return true;
}

bool LogWriter::appendToLog(std::uint64_t steamId, Log& log,
                            const std::string& rows) {
  if (!log.endChecked) checkLogEnd(log);
  if (!settleMerging(steamId, log)) return false;
  if (log.pendingExists && !mergePending(steamId, log)) return false;
  const std::streamoff size = openForAppend(log.path);
  if (size < 0) return false;
  return writeToLog(log, size,
                    size > 0 ? std::string(log.lineEnd) + rows : rows);
}

bool LogWriter::appendToPending(std::uint64_t steamId, Log& log,
                                const std::string& rows) {
  if (!log.scanned) return false;
  if (!log.pendingWhole && !repairPending(steamId, log)) return false;
  const fs::path path = pendingPath(steamId);
  const std::streamoff size = openForAppend(path);
  if (size < 0) return false;
  const bool written =
      writeAndClose(path, size, size == 0 ? logHeader() + rows : rows);
  // Whatever the outcome the file is there now; a failed write is checked
  // again before the next one.
  log.pendingExists = true;
  log.pendingWhole = written;
  return written;
}

bool LogWriter::mergePending(std::uint64_t steamId, Log& log) {
  std::error_code error;
  const auto offset = renameForMerge(steamId, log, pendingPath(steamId), error);
  if (!offset) {
    // Removed by hand: there is nothing to merge.
    if (error != std::errc::no_such_file_or_directory) return false;
    log.pendingExists = false;
    return true;
  }
  log.pendingExists = false;
  log.pendingWhole = true;
  log.merging.push_back({*offset, false});
  return settleMerging(steamId, log);
}

std::optional<std::uint64_t> LogWriter::renameForMerge(std::uint64_t steamId,
                                                       Log& log,
                                                       const fs::path& file,
                                                       std::error_code& error) {
  // Renamed after the log's size before any row goes in, so a stop at any
  // later point leaves a file that says where its rows belong.
  std::streamoff size = openForAppend(log.path);
  if (size < 0) return std::nullopt;
  if (!log.lineEnd.empty() && size > 0) {
    const std::size_t added = log.lineEnd.size();
    if (!writeToLog(log, size, std::string(log.lineEnd))) return std::nullopt;
    size += static_cast<std::streamoff>(added);
  } else {
    logStream.close();
  }
  const auto offset = static_cast<std::uint64_t>(size);
  const fs::path renamed = mergingPath(steamId, offset);
  if (renamed == file) return offset;  // Named so already.
  for (const Merging& merging : log.merging) {
    // A merged file of that name still waits for removal: renaming onto it
    // would not lose rows, but these rows can wait for a later one.
    if (merging.offset == offset) return std::nullopt;
  }
  fs::rename(file, renamed, error);
  if (error) return std::nullopt;
  return offset;
}

bool LogWriter::settleMerging(std::uint64_t steamId, Log& log) {
  // Oldest first; a file that cannot be settled now holds back everything
  // newer, so rows never reach the log out of order.
  for (Merging& merging : log.merging) {
    if (!merging.merged && !settle(steamId, log, merging)) return false;
  }
  removeMerged(steamId, log);
  return true;
}

bool LogWriter::settle(std::uint64_t steamId, Log& log, Merging& merging) {
  const fs::path file = mergingPath(steamId, merging.offset);
  std::string bytes;
  std::error_code error;
  if (!readAll(file, bytes)) {
    if (fs::exists(file, error) || error) return false;
    merging.merged = true;  // Gone: removed by hand.
    return true;
  }
  if (logfiles::pendingRows(bytes).empty()) {
    merging.merged = true;
    return true;
  }
  std::uintmax_t size = fs::file_size(log.path, error);
  if (error == std::errc::no_such_file_or_directory) {
    size = 0;
  } else if (error) {
    return false;
  }
  if (size < merging.offset) {
    // The log was deleted or made anew since the merge began, so it holds
    // none of these rows: they are merged afresh, as from a pending file.
    const auto offset = renameForMerge(steamId, log, file, error);
    if (!offset) return false;
    merging.offset = *offset;
  }
  const std::string merge = logfiles::mergeBytes(merging.offset, bytes);
  std::string tail;
  if (size > merging.offset &&
      !readBytes(log.path, merging.offset, merge.size(), tail)) {
    return false;
  }
  const std::string_view rest = logfiles::mergeRemainder(tail, merge);
  if (!rest.empty()) {
    const std::streamoff end = openForAppend(log.path);
    if (end < 0 || !writeToLog(log, end, std::string(rest))) return false;
  }
  merging.merged = true;
  return true;
}

void LogWriter::removeMerged(std::uint64_t steamId, Log& log) {
  // Only once the merged rows are on the disk does their pending file go; a
  // file that cannot go yet is tried again with later rows and at unload.
  if (std::none_of(log.merging.begin(), log.merging.end(),
                   [](const Merging& m) { return m.merged; })) {
    return;
  }
  if (!syncToDisk(log.path)) return;
  std::erase_if(log.merging, [&](const Merging& merging) {
    if (!merging.merged) return false;
    return removeFile(mergingPath(steamId, merging.offset));
  });
}

bool LogWriter::removeFile(const fs::path& file) {
  std::error_code error;
  fs::remove(file, error);
  return !error;
}

bool LogWriter::closeWritten(const fs::path&) {
  logStream.close();
  return !logStream.fail();
}

std::streamoff LogWriter::openForAppend(const fs::path& file) {
  logStream.clear();
  // Reading too, only because a C library that opens a file for appending
  // alone seeks to its end at once, and the size is asked for below anyway.
  logStream.open(file, std::ios::binary | std::ios::in | std::ios::app);
  if (!logStream.is_open()) return -1;
  const std::streamoff size =
      logStream.rdbuf()->pubseekoff(0, std::ios::end, std::ios::out);
  if (size < 0) logStream.close();
  return size;
}

bool LogWriter::writeToLog(Log& log, std::streamoff size, std::string bytes) {
  // Whatever goes into a missing or empty log, the header goes first.
  if (size == 0 && !bytes.starts_with(logHeader())) {
    bytes.insert(0, logHeader());
  }
  if (!writeAndClose(log.path, size, bytes)) {
    // Should the take-back have failed too, the log's end is looked at
    // again before the next row.
    log.endChecked = false;
    return false;
  }
  // Every write of ours ends in a line end, whatever the log ended in
  // before (a hand edit, a merge cut short).
  log.lineEnd = {};
  return true;
}

bool LogWriter::writeAndClose(const fs::path& file, std::streamoff size,
                              const std::string& bytes) {
  logStream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  logStream.flush();
  const bool written = logStream.good();
  const bool closed = closeWritten(file);
  if (written && closed) return true;
  // Some or all of the bytes may have gone in, and the caller will write
  // them elsewhere or again: cut the file back to where it ended, but only
  // while what follows can be no more than this write.
  std::error_code error;
  const std::uintmax_t now = fs::file_size(file, error);
  const auto from = static_cast<std::uintmax_t>(size);
  if (!error && now > from && now - from <= bytes.size()) {
    fs::resize_file(file, from, error);
  }
  return false;
}
