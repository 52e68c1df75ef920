// Wall-clock times as match logs hold them: the player's local time with no
// zone, as std::chrono::local_seconds; read from the forms the plugin and
// spreadsheet programs write, and written in the forms the report shows.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace vantrelo::report {

using LocalTime = std::chrono::local_seconds;

// A log's Timestamp field. The plugin writes "YYYY-MM-DD HH:MM:SS"; a
// spreadsheet program that saves the log again may drop the seconds and
// write the date as "M/D/YYYY", "D/M/YYYY" or "D.M.YYYY", the hour with one
// digit. A slashed date is read month first or day first as the file shows
// (`kSlashed` leaves that to the caller).
struct Timestamp {
  enum class Kind { kTime, kSlashed, kInvalid };
  Kind kind = Kind::kInvalid;
  LocalTime time{};  // kTime
  // kSlashed: "A/B/YYYY" and the time of day.
  int first = 0;
  int second = 0;
  int year = 0;
  std::chrono::seconds clock{};
};
Timestamp readTimestamp(std::string_view text);

// A slashed timestamp's time, its first number taken as the month or the
// day; nullopt when that is no real date.
std::optional<LocalTime> slashedTime(const Timestamp& stamp, bool monthFirst);

// What --since takes: "YYYY-MM-DD", optionally followed by " HH:MM" or
// " HH:MM:SS" (or with a "T" in place of the space).
std::optional<LocalTime> parseSince(std::string_view text);

// The local wall clock now, as the plugin reads it for a row's Timestamp.
LocalTime localNow();

std::string formatDate(LocalTime time);         // YYYY-MM-DD
std::string formatClock(LocalTime time);        // HH:MM
std::string formatDateTime(LocalTime time);     // YYYY-MM-DD HH:MM:SS
std::string formatDateMinutes(LocalTime time);  // YYYY-MM-DD HH:MM

}  // namespace vantrelo::report
