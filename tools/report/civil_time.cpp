// Calendar arithmetic (days since 1970 to a proleptic Gregorian date and
// back, by 400-year eras) and the log's timestamp text.
#include "civil_time.h"

#include <cstdio>

namespace vantrelo::report {

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

// The century rule matters both ways: 1900 is no leap year, 2000 is one.
bool isLeap(int year) {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int daysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30,
                                    31, 31, 30, 31, 30, 31};
  // `month` indexes the table and must be 1 to 12; parseDate tests that before calling.
  return month == 2 && isLeap(year) ? 29 : kDays[month - 1];
}

// Reads `count` decimal digits at `at`; -1 when any is not a digit.
int digits(std::string_view text, std::size_t at, std::size_t count) {
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

std::optional<std::int64_t> parseDate(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') {
    return std::nullopt;
  }
  const int year = digits(text, 0, 4);
  const int month = digits(text, 5, 2);
  const int day = digits(text, 8, 2);
  // The order matters: the month's range is tested before daysInMonth uses it. An unreadable day
  // is -1 and falls to `day < 1`. 2023-02-29 is refused, 2024-02-29 accepted.
  if (year < 0 || month < 1 || month > 12 || day < 1 ||
      day > daysInMonth(year, month)) {
    return std::nullopt;
  }
  return daysFromCivil(year, month, day) * kSecondsPerDay;
}

// "HH:MM" or "HH:MM:SS" as seconds into the day.
std::optional<std::int64_t> parseClockText(std::string_view text,
                                           bool seconds) {
  // The length must fit the chosen form exactly, which also makes the fixed positions read below
  // valid.
  if (text.size() != (seconds ? 8u : 5u) || text[2] != ':' ||
      (seconds && text[5] != ':')) {
    return std::nullopt;
  }
  const int hour = digits(text, 0, 2);
  const int minute = digits(text, 3, 2);
  const int second = seconds ? digits(text, 6, 2) : 0;
  // 60 is a leap second, as strftime may write it.
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 ||
      second > 60) {
    return std::nullopt;
  }
  // A leap second runs into the next day: 23:59:60 gives 86400, the same as the following
  // midnight.
  return hour * 3600 + minute * 60 + second;
}

struct Parts {
  CivilDate date;
  int hour, minute, second;
};

Parts split(std::int64_t time) {
  std::int64_t days = time / kSecondsPerDay;
  std::int64_t rest = time % kSecondsPerDay;
  // Division rounds towards zero, so times before 1970 leave a negative rest. -1 becomes day -1
  // with 86399 seconds, which is 1969-12-31 23:59:59.
  if (rest < 0) {
    rest += kSecondsPerDay;
    --days;
  }
  const int seconds = static_cast<int>(rest);
  return {civilFromDays(days), seconds / 3600, seconds / 60 % 60, seconds % 60};
}

}  // namespace

std::int64_t daysFromCivil(int year, int month, int day) {
  // Years are counted from March, so January and February belong to the year before and the leap
  // day comes last, where it shifts no other month.
  const std::int64_t y = static_cast<std::int64_t>(year) - (month <= 2 ? 1 : 0);
  // Rounds down for negative years as well, which keeps yearOfEra between 0 and 399.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yearOfEra = y - era * 400;
  const std::int64_t dayOfYear =
      (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const std::int64_t dayOfEra =
      yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // An era has 146097 days, and 719468 moves day 0 to 1970-01-01. That date gives y 1969, era 4,
  // yearOfEra 369, dayOfYear 306 and dayOfEra 135080; 584388 + 135080 - 719468 is 0.
  return era * 146097 + dayOfEra - 719468;
}

// The inverse of daysFromCivil, by the same March-based years; a change to one must be matched in
// the other.
CivilDate civilFromDays(std::int64_t days) {
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t dayOfEra = days - era * 146097;
  // Takes the leap days out before dividing by 365. The last term counts on the era's final day
  // alone, which would otherwise come out as year 400.
  const std::int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear =
      dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  // `mp` is the month counted from March as 0. Day 306 of the year gives mp 10, hence month 1 and
  // day 1, and the year goes up by one again.
  const std::int64_t mp = (5 * dayOfYear + 2) / 153;
  const std::int64_t day = dayOfYear - (153 * mp + 2) / 5 + 1;
  const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
  return {static_cast<int>(year), static_cast<int>(month),
          static_cast<int>(day)};
}

std::optional<std::int64_t> parseTimestamp(std::string_view text) {
  // With 19 characters and the space in place, the two parts have the lengths their parsers ask
  // for.
  if (text.size() != 19 || text[10] != ' ') return std::nullopt;
  const auto date = parseDate(text.substr(0, 10));
  const auto clock = parseClockText(text.substr(11), true);
  if (!date || !clock) return std::nullopt;
  return *date + *clock;
}

std::optional<std::int64_t> parseClock(std::string_view text) {
  return parseClockText(text, true);
}

std::optional<std::int64_t> parseSince(std::string_view text) {
  // A shorter text gives a shorter piece, which parseDate refuses by its length. Past this point
  // the text has at least 10 characters, so after the test for exactly 10 there is an eleventh to
  // look at.
  const auto date = parseDate(text.substr(0, 10));
  if (!date) return std::nullopt;
  if (text.size() == 10) return date;
  if (text[10] != ' ' && text[10] != 'T') return std::nullopt;
  const std::string_view clockText = text.substr(11);
  // Eight characters are read with seconds; other lengths are tried as HH:MM, which takes exactly
  // five. "2024-05-01T18:30" is the day's start plus 66600 seconds.
  const auto clock = parseClockText(clockText, clockText.size() == 8);
  if (!clock) return std::nullopt;
  return *date + *clock;
}

std::string formatDate(std::int64_t time) {
  const Parts p = split(time);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", p.date.year, p.date.month,
                p.date.day);
  return text;
}

std::string formatClock(std::int64_t time) {
  const Parts p = split(time);
  char text[16];
  // Seconds are cut off, not rounded: 18:30:59 prints as 18:30.
  std::snprintf(text, sizeof text, "%02d:%02d", p.hour, p.minute);
  return text;
}

std::string formatDateTime(std::int64_t time) {
  const Parts p = split(time);
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", p.date.year,
                p.date.month, p.date.day, p.hour, p.minute, p.second);
  return text;
}

std::string formatDateMinutes(std::int64_t time) {
  return formatDate(time) + " " + formatClock(time);
}

}  // namespace vantrelo::report
