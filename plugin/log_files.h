// The files of a player's match log, named and read by the same rules in the
// log writer and in the tools that read logs: the log, the pending file that
// takes rows while the log cannot, and a pending file caught in a merge.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace logfiles {

// Where the host keeps plugin data, relative to the game's folder.
inline constexpr const char* kDataDir = "bakkesmod/data";

// "Vantrelo-Matches-<Steam ID>.csv", the player's log.
std::string logName(std::uint64_t steamId);
// The log's name + ".pending": rows that could not be appended to the log
// yet, in the log's format. Its name does not end in ".csv", so nothing
// takes it for a log of its own.
std::string pendingName(std::uint64_t steamId);
// The log's name + ".pending-<N>": a pending file being merged into a log
// that was N bytes long when the merge began.
std::string mergingName(std::uint64_t steamId, std::uint64_t offset);

enum class Kind { kLog, kPending, kMerging };
struct FileName {
  Kind kind;
  std::uint64_t steamId;
  std::uint64_t offset;  // kMerging only
};
// Which of the three a file name is, and whose; nullopt for any other name.
std::optional<FileName> parseName(std::string_view fileName);

// The whole rows at the start of `bytes`, as RFC 4180 reads them (a line
// end inside quotes ends no row): how many (a blank line, nothing but CRs
// before its LF, is none), and how many bytes up to the last line end
// outside quotes. What follows was cut short (a stop in mid-write, or a tail
// of NUL bytes left by a power loss).
struct WholeRows {
  std::size_t count = 0;
  std::size_t length = 0;
};
WholeRows wholeRows(std::string_view bytes);

// The length of the whole rows at the start of `bytes`.
std::size_t wholeLength(std::string_view bytes);

// The data rows of a pending file: its whole rows after the header.
std::string_view pendingRows(std::string_view pendingFile);

// What a log that does not end in a line end (edited by hand, or a write
// cut within its last CR LF) gets before the next row appended to it: CR LF,
// or the LF alone after a CR, so that its last row stays whole and no line
// holds a stray CR. Empty for a log that needs none.
std::string_view lineEndFor(std::string_view log);

// What a merge appends to a log that was `offset` bytes long: the pending
// file's data rows, after the header when the log was empty.
std::string mergeBytes(std::uint64_t offset, std::string_view pendingFile);

// What a merge still has to append, given the log's bytes from its offset:
// nothing when they begin with all of `merge`, the rest when they are the
// first part of it, and all of it otherwise.
std::string_view mergeRemainder(std::string_view logFromOffset,
                                std::string_view merge);

// A pending file caught in a merge: its offset and its bytes.
using MergingFile = std::pair<std::uint64_t, std::string>;

// The log's bytes as the writer leaves them once it has settled the log's
// pending files: merges in offset order, then the pending file. A merge whose
// log is now shorter than its offset (deleted or made anew since) holds rows
// that log cannot have, and goes in whole, at the log's end. For readers
// that count every row once without touching the files.
std::string settledLog(std::string log, std::vector<MergingFile> merging,
                       const std::string* pending);

}  // namespace logfiles
