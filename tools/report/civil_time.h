// Wall-clock times as match logs hold them, in the player's local time with
// no zone: kept as seconds since 1970-01-01 00:00:00 of the same wall clock
// (so differences are exact except across a daylight-saving change), read
// from the forms the plugin and spreadsheet programs write, and formatted.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace vantrelo::report {

// Stands for "no time known"; orders before every real time.
inline constexpr std::int64_t kNoTime =
    std::numeric_limits<std::int64_t>::min();

// A date and time of day, when they are a real one.
std::optional<std::int64_t> civilTime(int year, int month, int day, int hour,
                                      int minute, int second);

// A log's Timestamp field. The plugin writes "YYYY-MM-DD HH:MM:SS"; a
// spreadsheet program that saves the log again may drop the seconds and
// write the date as "M/D/YYYY", "D/M/YYYY" or "D.M.YYYY", the hour with one
// digit. A slashed date is read month first or day first as the file shows
// (`kSlashed` leaves that to the caller).
struct Timestamp {
  enum class Kind { kTime, kSlashed, kInvalid };
  Kind kind = Kind::kInvalid;
  std::int64_t time = kNoTime;  // kTime
  // kSlashed: "A/B/YYYY" and the time of day in seconds.
  int first = 0;
  int second = 0;
  int year = 0;
  std::int64_t clock = 0;
};
Timestamp readTimestamp(std::string_view text);

// readTimestamp for one file's rows in order. Rows of one evening share
// their date, so the plugin's date of the row before is kept and only the
// time of day read again.
class TimestampReader {
 public:
  Timestamp read(std::string_view text);

 private:
  std::string date_;  // "YYYY-MM-DD" of the last such timestamp, or empty
  std::int64_t dayStart_ = 0;
};

// A slashed timestamp's time, its first number taken as the month or the
// day; nullopt when that is no real date.
std::optional<std::int64_t> slashedTime(const Timestamp& stamp,
                                        bool monthFirst);

// What --since takes: "YYYY-MM-DD", optionally followed by " HH:MM" or
// " HH:MM:SS" (or with a "T" in place of the space).
std::optional<std::int64_t> parseSince(std::string_view text);

std::string formatDate(std::int64_t time);         // YYYY-MM-DD
std::string formatClock(std::int64_t time);        // HH:MM
std::string formatDateTime(std::int64_t time);     // YYYY-MM-DD HH:MM:SS
std::string formatDateMinutes(std::int64_t time);  // YYYY-MM-DD HH:MM

}  // namespace vantrelo::report
