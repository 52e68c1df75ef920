// Names and byte rules of a log's files; see log_files.h.
#include "log_files.h"

#include <algorithm>
#include <charconv>

#include "log_row.h"

namespace logfiles {
namespace {

constexpr std::string_view kPrefix = "Vantrelo-Matches-";
constexpr std::string_view kLogSuffix = ".csv";
constexpr std::string_view kPendingSuffix = ".pending";

// A decimal number as decimal() writes it: digits, no sign, no leading zero.
std::optional<std::uint64_t> canonicalNumber(std::string_view text) {
  // Refusing leading zeros gives each number a single spelling, so two file names cannot stand for
  // the same id. A lone "0" is accepted.
  if (text.empty() || (text.size() > 1 && text.front() == '0')) return {};
  std::uint64_t value = 0;
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), value);
  // A value too large for 64 bits sets the error; trailing characters, as in "12a", leave `end`
  // short of the text's end.
  if (error != std::errc() || end != text.data() + text.size()) return {};
  return value;
}

}  // namespace

std::string logName(std::uint64_t steamId) {
  return std::string(kPrefix) + decimal(steamId) + std::string(kLogSuffix);
}

std::string pendingName(std::uint64_t steamId) {
  return logName(steamId) + std::string(kPendingSuffix);
}

// The name carries the log length at which the merge starts, so settledLog can tell where to look
// for its bytes. Id 42 and offset 120 give "Vantrelo-Matches-42.csv.pending-120".
std::string mergingName(std::uint64_t steamId, std::uint64_t offset) {
  return pendingName(steamId) + "-" + decimal(offset);
}

// Strips the name piece by piece from the front and accepts only the three forms built above;
// anything left over or out of place gives an empty result. The offset is 0 except for a merging
// file.
std::optional<FileName> parseName(std::string_view name) {
  if (name.substr(0, kPrefix.size()) != kPrefix) return {};
  name.remove_prefix(kPrefix.size());
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) return {};
  const auto steamId = canonicalNumber(name.substr(0, dot));
  if (!steamId) return {};
  name.remove_prefix(dot);
  if (name.substr(0, kLogSuffix.size()) != kLogSuffix) return {};
  name.remove_prefix(kLogSuffix.size());
  if (name.empty()) return FileName{Kind::kLog, *steamId, 0};
  if (name.substr(0, kPendingSuffix.size()) != kPendingSuffix) return {};
  name.remove_prefix(kPendingSuffix.size());
  if (name.empty()) return FileName{Kind::kPending, *steamId, 0};
  if (name.front() != '-') return {};
  const auto offset = canonicalNumber(name.substr(1));
  if (!offset) return {};
  return FileName{Kind::kMerging, *steamId, *offset};
}

// Only a line feed outside quotes ends a row, so quoted text may span lines. "a,b\r\nc" gives
// length 5 and count 1: the unfinished "c" is left out. Blank lines add to the length but not to
// the count.
WholeRows wholeRows(std::string_view bytes) {
  WholeRows whole;
  bool quoted = false;
  bool blank = true;  // the row so far holds nothing but CRs
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\n' && !quoted) {
      whole.count += blank ? 0 : 1;
      whole.length = i + 1;
      blank = true;
      continue;
    }
    // A doubled quote inside a quoted field flips this twice and so leaves it unchanged.
    if (bytes[i] == '"') quoted = !quoted;
    blank = blank && bytes[i] == '\r';
  }
  return whole;
}

std::size_t wholeLength(std::string_view bytes) {
  return wholeRows(bytes).length;
}

// Drops an unfinished last row and a leading header. The result points into `pendingFile`, which
// must outlive it.
std::string_view pendingRows(std::string_view pendingFile) {
  std::string_view rows = pendingFile.substr(0, wholeLength(pendingFile));
  const std::string& header = logHeader();
  if (rows.substr(0, header.size()) == header)
    rows.remove_prefix(header.size());
  return rows;
}

// A log ending in a bare CR needs only the LF to complete its line end.
std::string_view lineEndFor(std::string_view log) {
  if (log.empty() || log.back() == '\n') return {};
  return log.back() == '\r' ? "\n" : "\r\n";
}

// A merge at offset 0 starts the log, so it brings the header; without rows it is empty, so no
// header is written alone.
std::string mergeBytes(std::uint64_t offset, std::string_view pendingFile) {
  const std::string_view rows = pendingRows(pendingFile);
  if (rows.empty()) return {};
  std::string bytes = offset == 0 ? logHeader() : std::string();
  bytes += rows;
  return bytes;
}

// Compares what the log holds from the offset on with the merge, so an interrupted append can be
// resumed. For merge "abcd", a log part "abcdef" needs nothing, "ab" needs "cd", and an empty part
// or one that differs needs all of it.
std::string_view mergeRemainder(std::string_view logFromOffset,
                                std::string_view merge) {
  if (logFromOffset.substr(0, merge.size()) == merge) return {};
  if (merge.substr(0, logFromOffset.size()) == logFromOffset) {
    return merge.substr(logFromOffset.size());
  }
  return merge;
}

std::string settledLog(std::string log, std::vector<MergingFile> merging,
                       const std::string* pending) {
  std::sort(merging.begin(), merging.end());
  for (const auto& [offset, bytes] : merging) {
    if (pendingRows(bytes).empty()) continue;
    std::uint64_t from = offset;
    if (log.size() < offset) {
      // A log deleted or made anew since the merge began: merged afresh.
      log += lineEndFor(log);
      // Nothing follows the new start, so the whole merge is appended; if the log is empty, the
      // start is 0 and the header comes with it.
      from = log.size();
    }
    const std::string merge = mergeBytes(from, bytes);
    log += mergeRemainder(
        std::string_view(log).substr(static_cast<std::size_t>(from)), merge);
  }
  if (pending != nullptr) {
    const std::string_view rows = pendingRows(*pending);
    if (!rows.empty()) {
      // An empty log gets the header first; any other only has its last line closed if it was left
      // open.
      log += log.empty() ? std::string_view(logHeader()) : lineEndFor(log);
      log += rows;
    }
  }
  return log;
}

}  // namespace logfiles
