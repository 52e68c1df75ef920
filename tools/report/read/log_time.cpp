// Dates through the standard calendar types (year_month_day, local_days),
// and the few fixed text forms of a timestamp read with from_chars.
#include "read/log_time.h"

#include <charconv>
#include <cstdio>
#include <ctime>

namespace vantrelo::report {

namespace {

namespace chr = std::chrono;
// A whole number of `minDigits` to `maxDigits` digits at the start of
// `text`, which is advanced past it; nullopt if there is none.
std::optional<int> number(std::string_view& text, std::size_t minDigits,
                          std::size_t maxDigits) {
  int value = 0;
  // At most maxDigits characters are offered to from_chars: with a limit of 2, "123" gives 12 and
  // leaves "3", which the caller's next check then refuses.
  const char* const end = text.data() + std::min(text.size(), maxDigits);
  const auto [ptr, error] = std::from_chars(text.data(), end, value);
  const auto digits = static_cast<std::size_t>(ptr - text.data());
  // from_chars takes a leading minus, which would also count as a digit here, so signs are
  // refused. On failure `text` has not been moved.
  if (error != std::errc() || digits < minDigits ||
      (!text.empty() && (text[0] == '-' || text[0] == '+'))) {
    return std::nullopt;
  }
  text.remove_prefix(digits);
  return value;
}

bool take(std::string_view& text, char c) {
  if (text.empty() || text[0] != c) return false;
  text.remove_prefix(1);
  return true;
}

// "H:MM" or "HH:MM", then ":SS" when `seconds` allows it, to the end of
// `text`; the time of day in seconds.
std::optional<chr::seconds> clockOf(std::string_view text, int minHourDigits,
                                    bool seconds) {
  // minHourDigits decides whether "9:05" passes: with 1 it does, with 2 only "09:05" will.
  const auto hour = number(text, static_cast<std::size_t>(minHourDigits), 2);
  if (!hour || !take(text, ':')) return std::nullopt;
  const auto minute = number(text, 2, 2);
  if (!minute) return std::nullopt;
  int second = 0;
  // Without a colon the seconds stay 0, and whatever is left in `text` fails the check for its end
  // below.
  if (seconds && take(text, ':')) {
    const auto s = number(text, 2, 2);
    if (!s) return std::nullopt;
    second = *s;
  }
  // 60 is a leap second, as strftime may write it.
  if (!text.empty() || *hour > 23 || *minute > 59 || second > 60) {
    return std::nullopt;
  }
  // A second of 60 carries over: 23:59:60 is 86400 seconds, which the callers' sum turns into
  // midnight of the next day.
  return chr::hours{*hour} + chr::minutes{*minute} + chr::seconds{second};
}

std::optional<LocalTime> dayStart(int year, int month, int day) {
  if (month < 1 || day < 1) return std::nullopt;
  const chr::year_month_day date{chr::year{year},
                                 chr::month{static_cast<unsigned>(month)},
                                 chr::day{static_cast<unsigned>(day)}};
  // ok() knows the length of each month and leap years: 2024-02-29 passes, 2023-02-29 does not.
  if (!date.ok()) return std::nullopt;
  return LocalTime{chr::local_days{date}};
}

// "YYYY-MM-DD" at the start of `text`, advanced past it.
std::optional<LocalTime> isoDate(std::string_view& text) {
  const auto year = number(text, 4, 4);
  if (!year || !take(text, '-')) return std::nullopt;
  const auto month = number(text, 2, 2);
  if (!month || !take(text, '-')) return std::nullopt;
  const auto day = number(text, 2, 2);
  if (!day) return std::nullopt;
  return dayStart(*year, *month, *day);
}

struct Parts {
  chr::year_month_day date;
  chr::hh_mm_ss<chr::seconds> clock;
};

// floor, unlike a plain cast, rounds down for times before 1970 as well, so the time of day left
// over is never negative and stays below 24 hours.
Parts split(LocalTime time) {
  const auto day = chr::floor<chr::days>(time);
  return {chr::year_month_day{day}, chr::hh_mm_ss{time - day}};
}

std::string dateText(const chr::year_month_day& date) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", int{date.year()},
                unsigned{date.month()}, unsigned{date.day()});
  return text;
}

}  // namespace

Timestamp readTimestamp(std::string_view text) {
  Timestamp stamp;
  // Splits at the first space only; a second one ends up in the clock text, which then fails. A
  // date without a time is invalid.
  const std::size_t space = text.find(' ');
  if (space == std::string_view::npos) return stamp;
  std::string_view date = text.substr(0, space);
  const std::string_view clockText = text.substr(space + 1);
  // A four-digit year followed by a dash settles the form: if the rest does not fit, the stamp
  // stays kInvalid and the other forms are not tried.
  if (date.size() == 10 && date[4] == '-') {
    const auto start = isoDate(date);
    // The plugin's own form has two-digit hours; seconds may be gone.
    const auto clock = clockOf(clockText, 2, true);
    if (start && date.empty() && clock) {
      stamp.kind = Timestamp::Kind::kTime;
      stamp.time = *start + *clock;
    }
    return stamp;
  }
  // One separator is chosen for both places, so a mix such as "3/4.2024" is refused.
  const char separator = date.find('/') != std::string_view::npos ? '/' : '.';
  const auto first = number(date, 1, 2);
  if (!first || !take(date, separator)) return stamp;
  const auto second = number(date, 1, 2);
  if (!second || !take(date, separator)) return stamp;
  const auto year = number(date, 4, 4);
  const auto clock = clockOf(clockText, 1, true);
  if (!year || !date.empty() || !clock) return stamp;
  if (separator == '.') {
    // Day first wherever dots are written.
    if (const auto start = dayStart(*year, *second, *first)) {
      stamp.kind = Timestamp::Kind::kTime;
      stamp.time = *start + *clock;
    }
    return stamp;
  }
  // The numbers are passed on without a check against the calendar, since which is the month is
  // still open: "3/4/2024 9:05" gives first 3, second 4 and a clock of 32700 seconds.
  // slashedTime() does that check.
  stamp.kind = Timestamp::Kind::kSlashed;
  stamp.first = *first;
  stamp.second = *second;
  stamp.year = *year;
  stamp.clock = *clock;
  return stamp;
}

// "3/4/2024" is 4 March with monthFirst and 3 April without; "25/4/2024" has a time only without
// it.
std::optional<LocalTime> slashedTime(const Timestamp& stamp, bool monthFirst) {
  const auto start = monthFirst
                         ? dayStart(stamp.year, stamp.first, stamp.second)
                         : dayStart(stamp.year, stamp.second, stamp.first);
  if (!start) return std::nullopt;
  return *start + stamp.clock;
}

std::optional<LocalTime> parseSince(std::string_view text) {
  const auto start = isoDate(text);
  if (!start) return std::nullopt;
  // isoDate() has moved `text` past the date, so nothing left means a date alone, which stands for
  // its midnight.
  if (text.empty()) return start;
  if (text[0] != ' ' && text[0] != 'T') return std::nullopt;
  const auto clock = clockOf(text.substr(1), 2, true);
  if (!clock) return std::nullopt;
  return *start + *clock;
}

LocalTime localNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
#if defined(_WIN32)
  // The Windows function takes its arguments in the opposite order to localtime_r and returns 0 on
  // success.
  const bool read = localtime_s(&local, &now) == 0;
#else
  const bool read = localtime_r(&now, &local) != nullptr;
#endif
  // The default value is the start of 1970-01-01, so a failure here looks like a very early time
  // to the caller.
  if (!read) return {};
  // Built from the broken-down fields, so the result is what a wall clock shows, daylight saving
  // included. tm counts years from 1900 and months from 0, while chrono takes the full year and
  // months from 1.
  const chr::year_month_day date{
      chr::year{local.tm_year + 1900},
      chr::month{static_cast<unsigned>(local.tm_mon + 1)},
      chr::day{static_cast<unsigned>(local.tm_mday)}};
  return LocalTime{chr::local_days{date}} + chr::hours{local.tm_hour} +
         chr::minutes{local.tm_min} + chr::seconds{local.tm_sec};
}

std::string formatDate(LocalTime time) { return dateText(split(time).date); }

// Seconds are cut off, not rounded: 18:30:59 gives "18:30".
std::string formatClock(LocalTime time) {
  const Parts p = split(time);
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d",
                static_cast<int>(p.clock.hours().count()),
                static_cast<int>(p.clock.minutes().count()));
  return text;
}

std::string formatDateTime(LocalTime time) {
  const Parts p = split(time);
  // Holds the leading space, eight characters of clock and the terminator, 10 bytes in all.
  char text[16];
  std::snprintf(text, sizeof text, " %02d:%02d:%02d",
                static_cast<int>(p.clock.hours().count()),
                static_cast<int>(p.clock.minutes().count()),
                static_cast<int>(p.clock.seconds().count()));
  return dateText(p.date) + text;
}

std::string formatDateMinutes(LocalTime time) {
  return formatDate(time) + " " + formatClock(time);
}

}  // namespace vantrelo::report
