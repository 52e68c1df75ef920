// Helpers for the tests that read small logs; see read_test_util.h.
#include "read_test_util.h"

#include <algorithm>
#include <stdexcept>

#include "support.h"

namespace reporttest {

using namespace vantrelo::report;

// Builds small logs as text, has them read through readLogs, and picks single figures out of the
// result; summaryOf goes through readText, and row supplies lines that fit under kHeader.
std::string row(int playlistId, const std::string& title, bool win, int rating,
                const std::string& time, int goals, int ranked) {
  return "0,0," + std::to_string(goals) + "," + std::to_string(rating) + ",0," +
         title + "," + std::to_string(playlistId) + "," +
         std::to_string(ranked) + ",0,100,1," + time + "," + (win ? "1" : "0") +
         "\r\n";
}

Read readText(const std::vector<std::string>& files, const Filter& filter,
              minutes gap) {
  // Declared first so that the folder outlives the reading.
  testsupport::TempWorkdir dir;
  return readLogs(files, filter, gap);
}

Summary summaryOf(const std::string& rows, minutes gap) {
  return readText({kHeader + rows}, {}, gap).report.summary;
}

std::vector<int> ratings(const Read& read) {
  std::vector<RatingPoint> points;
  for (const auto& [id, each] : read.report.summary.ratings) {
    points.insert(points.end(), each.begin(), each.end());
  }
  // Points were gathered playlist by playlist; sorting by number restores the counting order, so
  // 1, 3 from one playlist and 2 from another become 1, 2, 3.
  std::ranges::sort(points, {}, &RatingPoint::number);
  std::vector<int> out;
  for (const RatingPoint& point : points) out.push_back(point.rating);
  return out;
}

// The reference points into s, so the summary must outlive it.
const PlaylistSummary& playlist(const Summary& s, std::int32_t id) {
  for (const PlaylistSummary& p : s.playlists) {
    if (p.id == id) return p;
  }
  throw std::runtime_error("no playlist " + std::to_string(id));
}

}  // namespace reporttest
