// The times a log's Timestamp column may hold, and the times the command
// line takes.
#include "read/log_time.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace vantrelo::report;

// Each form a log's Timestamp may take, and the time it gives.
TEST(LogTime, ReadsTheFormsLogsHold) {
  struct Case {
    const char* text;
    const char* time;  // nullptr: not a time
  };
  const Case cases[] = {
      {"2024-02-29 23:59:59", "2024-02-29 23:59:59"},
      {"2024-02-29 23:59", "2024-02-29 23:59:00"},
      {"29.2.2024 8:05", "2024-02-29 08:05:00"},
      {"01.03.2024 18:08:09", "2024-03-01 18:08:09"},
      {"2023-02-29 12:00:00", nullptr},
      {"2024-03-01 24:00:00", nullptr},
      {"2024-03-01T12:00:00", nullptr},
      {"2024-3-1 12:00:00", nullptr},
      {"2024-03-01 8:00", nullptr},
      {"30.2.2024 8:05", nullptr},
      {"yesterday", nullptr},
  };
  for (const Case& c : cases) {
    const Timestamp stamp = readTimestamp(c.text);
    if (c.time == nullptr) {
      EXPECT_EQ(stamp.kind, Timestamp::Kind::kInvalid) << c.text;
    } else {
      ASSERT_EQ(stamp.kind, Timestamp::Kind::kTime) << c.text;
      EXPECT_EQ(formatDateTime(stamp.time), c.time) << c.text;
    }
  }
  const Timestamp slashed = readTimestamp("2/29/2024 7:45");
  ASSERT_EQ(slashed.kind, Timestamp::Kind::kSlashed);
  EXPECT_EQ(formatDateTime(*slashedTime(slashed, true)), "2024-02-29 07:45:00");
  EXPECT_FALSE(slashedTime(slashed, false));  // the 2nd of month 29
  EXPECT_EQ(formatDateTime(*parseSince("1969-12-31 23:59")),
            "1969-12-31 23:59:00");
  using namespace std::chrono;
  const LocalTime leapDay{local_days{2024y / February / 29}};
  EXPECT_EQ(formatDateTime(leapDay + hours{23} + minutes{59} + seconds{60}),
            "2024-03-01 00:00:00");
  EXPECT_FALSE(parseSince("2024-03-01 7:00"));
}

}  // namespace
