// Filters on the matches read: since a time, and playlists by id or title.
#include "read/filter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "read/log_time.h"
#include "read_test_util.h"

namespace {

using namespace vantrelo::report;
using reporttest::ratings;
using reporttest::readText;
using reporttest::row;

TEST(Filter, SinceAndPlaylistByIdOrTitleInAnyCase) {
  const std::string log =
      std::string(reporttest::kHeader) +
      row(11, "Ranked Doubles", true, 1, "2024-03-01 19:00:00") +
      row(13, "Ranked Standard", true, 2, "2024-03-02 19:00:00") +
      row(11, "Ranked Doubles", true, 3, "2024-03-03 19:00:00") +
      row(10, "Ranked Duel", true, 4, "2024-03-04 19:00:00");
  Filter byTitle;
  // A match is kept if one of the entries fits: the title fits ratings 1 and 3 whatever its case,
  // and "10" fits the ID of rating 4. "Hoops" fits nothing, so it is reported as unmatched and the
  // others still apply.
  byTitle.playlists = {"ranked DOUBLES", "10", "Hoops"};
  const reporttest::Read some = readText({log}, byTitle);
  EXPECT_EQ(some.report.unmatched, (std::vector<std::string>{"Hoops"}));
  EXPECT_EQ(ratings(some), (std::vector<int>{1, 3, 4}));

  Filter since;
  // A date without a time takes in matches played on that day, so rating 2 stays. With no
  // playlists named, both playlist IDs pass.
  since.since = parseSince("2024-03-02");
  const reporttest::Read recent = readText({log}, since);
  EXPECT_TRUE(recent.report.unmatched.empty());
  EXPECT_EQ(ratings(recent), (std::vector<int>{2, 3, 4}));
}

TEST(Filter, SinceKeepsAMatchAtExactlyThatTime) {
  const std::string log = std::string(reporttest::kHeader) +
                          row(11, "R", true, 1, "2024-03-02 18:59:59") +
                          row(11, "R", true, 2, "2024-03-02 19:00:00") +
                          row(11, "R", true, 3, "2024-03-02 19:00:01");
  Filter since;
  // Without seconds the time means 19:00:00, so the row at 18:59:59 falls out by one second.
  since.since = parseSince("2024-03-02 19:00");
  const reporttest::Read read = readText({log}, since);
  EXPECT_EQ(ratings(read), (std::vector<int>{2, 3}));
  // The match just before is no part of the figures, but the first
  // session's change starts from its rating.
  ASSERT_EQ(read.report.summary.sessions.size(), 1u);
  // Starting from 2, the first kept rating, would lose the change from 1 to 2 that this match
  // brought.
  EXPECT_EQ(read.report.summary.sessions[0].ratings.at(0).from, 1);
}

}  // namespace
