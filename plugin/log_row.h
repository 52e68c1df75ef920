// The match log's row encoding: the record a match fills, its rows as CSV
// bytes, and the text of the values the capture and the completion set.
#pragma once

#include <array>
#include <charconv>
#include <cstdint>
#include <iterator>
#include <limits>
#include <map>
#include <string>
#include <string_view>

// The log's columns: the one place their names are written. The capture and
// the completion set them, and readers of the log look them up by them.
namespace logcolumn {
inline constexpr char kAssists[] = "Assists";
inline constexpr char kDemos[] = "Demos";
inline constexpr char kGoals[] = "Goals";
inline constexpr char kMmr[] = "MMR";
inline constexpr char kMvp[] = "MVP";
inline constexpr char kPlaylist[] = "Playlist";
inline constexpr char kPlaylistId[] = "Playlist ID";
inline constexpr char kRanked[] = "Ranked";
inline constexpr char kSaves[] = "Saves";
inline constexpr char kScore[] = "Score";
inline constexpr char kShots[] = "Shots";
inline constexpr char kTimestamp[] = "Timestamp";
inline constexpr char kWin[] = "Win";
}  // namespace logcolumn

// Every column a completed record holds, in the log's (byte-wise) order.
inline constexpr std::array<std::string_view, 13> kLogColumns = {
    logcolumn::kAssists,    logcolumn::kDemos,  logcolumn::kGoals,
    logcolumn::kMmr,        logcolumn::kMvp,    logcolumn::kPlaylist,
    logcolumn::kPlaylistId, logcolumn::kRanked, logcolumn::kSaves,
    logcolumn::kScore,      logcolumn::kShots,  logcolumn::kTimestamp,
    logcolumn::kWin};

// Column name to value, kept in byte-wise name order: the order of the log.
using MatchRecord = std::map<std::string, std::string>;

// One log row: the record's column names or its values, in column order,
// RFC 4180 quoted where needed, ending in CR LF on every platform.
enum class Cells { kNames, kValues };
std::string csvRow(const MatchRecord& record, Cells cells);

// The header row of every log: kLogColumns as csvRow writes them.
const std::string& logHeader();

// Base 10, no padding, sign only when negative, whatever the locale.
template <typename Integer>
std::string decimal(Integer value) {
  char text[24];
  const auto end = std::to_chars(std::begin(text), std::end(text), value).ptr;
  return std::string(text, end);
}

// The rating as the log keeps it: truncated toward zero, or the lowest 32-bit
// value when the game reports none that fits (not a number, infinite, or
// outside 32 bits).
std::int32_t wholeRating(float rating);

// The rating a row holds when the game gave none that fits, or when the
// match's rating was never read.
inline constexpr std::int32_t kNoRating =
    std::numeric_limits<std::int32_t>::min();

// Local wall-clock time, "YYYY-MM-DD HH:MM:SS"; empty when the clock cannot
// be read or converted.
std::string localTimestamp();
