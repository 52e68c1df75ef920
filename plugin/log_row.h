// The match log's row encoding: the record a match fills, its rows as CSV
// bytes, and the text of the values the capture and the completion set.
#pragma once

#include <charconv>
#include <cstdint>
#include <iterator>
#include <map>
#include <string>

// Column name to value, kept in byte-wise name order: the order of the log.
using MatchRecord = std::map<std::string, std::string>;

// One log row: the record's column names or its values, in column order,
// RFC 4180 quoted where needed, ending in CR LF on every platform.
enum class Cells { kNames, kValues };
std::string csvRow(const MatchRecord& record, Cells cells);

// The header row of every log: the names of the thirteen columns a completed
// record holds, as csvRow writes them.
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

// The rating text of a match whose rating was never read.
inline constexpr const char* kUnknownRating = "-2147483648";

// Local wall-clock time, "YYYY-MM-DD HH:MM:SS"; empty when the clock cannot
// be read or converted.
std::string localTimestamp();
