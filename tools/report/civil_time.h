// Wall-clock times as the match log writes them: "YYYY-MM-DD HH:MM:SS" in the
// player's local time, with no zone. They are kept as seconds since
// 1970-01-01 00:00:00 of the same wall clock, so differences are exact except
// across a daylight-saving change.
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

struct CivilDate {
  int year;
  int month;  // 1 to 12
  int day;    // 1 to 31
};

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
std::int64_t daysFromCivil(int year, int month, int day);
CivilDate civilFromDays(std::int64_t days);

// "YYYY-MM-DD HH:MM:SS" exactly, with a real date and time; nothing else.
std::optional<std::int64_t> parseTimestamp(std::string_view text);

// "HH:MM:SS" as seconds into the day.
std::optional<std::int64_t> parseClock(std::string_view text);

// What --since takes: "YYYY-MM-DD", optionally followed by " HH:MM" or
// " HH:MM:SS" (or with a "T" in place of the space).
std::optional<std::int64_t> parseSince(std::string_view text);

std::string formatDate(std::int64_t time);         // YYYY-MM-DD
std::string formatClock(std::int64_t time);        // HH:MM
std::string formatDateTime(std::int64_t time);     // YYYY-MM-DD HH:MM:SS
std::string formatDateMinutes(std::int64_t time);  // YYYY-MM-DD HH:MM

}  // namespace vantrelo::report
