// Collecting a player's matches from several logs: merged by time, each
// file in its own order.
#include "figures/collect.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "read_test_util.h"

namespace {

using namespace vantrelo::report;
using reporttest::ratings;
using reporttest::readText;
using reporttest::row;

TEST(MergedLogs, MergesFilesByTimeEachInItsOwnOrder) {
  const std::string a = std::string(reporttest::kHeader) +
                        row(11, "R", true, 1, "2024-03-01 19:00:00") +
                        row(11, "R", true, 4, "2024-03-04 19:00:00");
  // A clock set back between its two rows: the file's order stands.
  const std::string b = std::string(reporttest::kHeader) +
                        row(11, "R", false, 2, "2024-03-02 19:00:00") +
                        row(11, "R", false, 3, "2024-02-01 19:00:00");
  const std::string c = std::string(reporttest::kHeader) +
                        row(11, "R", false, 5, "2024-03-04 19:00:00");
  EXPECT_EQ(ratings(readText({a, b, c})), (std::vector<int>{1, 2, 3, 4, 5}));
}

}  // namespace
