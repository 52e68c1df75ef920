// The figures --serve keeps between reads, from logs written on the spot:
// the charts' tag the page carries and /chart.json answers with, and a log
// that cannot be read, named once each time it stops reading.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>

#include "report_test_util.h"
#include "serve/served_figures.h"
#include "serve_test_util.h"
#include "support.h"

namespace {

using vantrelo::report::LocalTime;
using vantrelo::report::Pages;
using vantrelo::report::ReadNotices;
using vantrelo::report::Route;
using vantrelo::report::ServedFigures;

using servetest::kLogFile;
using servetest::writeLog;

const std::string kFirstRow = servetest::kRankedWin;
const std::string kSecondRow =
    "0,1,0,1003,0,Ranked Doubles,11,1,2,210,1,2024-03-01 19:10:40,0\r\n";
// The second match's rating rewritten: the same length, other points.
const std::string kRewrittenRow =
    "0,1,0,1004,0,Ranked Doubles,11,1,2,210,1,2024-03-01 19:10:40,0\r\n";

class Figures : public testing::Test {
 protected:
  Figures() { writeLog(kFirstRow + kSecondRow); }

  // The tag /chart.json answers with, after the page's own is checked to
  // be the same.
  std::string servedTag(LocalTime at) {
    const auto pages = figures.render(at);
    const auto reply = pages->answer(Route::kChartJson, {});
    EXPECT_TRUE(reply.has_value());
    if (!reply) return "";
    EXPECT_EQ(reply->body, pages->chart);
    EXPECT_EQ(servetest::chartTagOf(pages->page), reply->etag)
        << pages->page.size();
    return reply->etag;
  }

  testsupport::TempWorkdir dir;
  std::ostringstream err;
  ReadNotices notices{err, ReadNotices::Repeat::kOnce};
  ServedFigures figures{{}, {servetest::kLogFolder}, {}, notices};
  LocalTime now = vantrelo::report::localNow();
};

TEST_F(Figures, ThePageCarriesTheTagTheChartIsServedWithUntilItChanges) {
  ASSERT_TRUE(figures.read({}));
  const std::string first = servedTag(now);
  EXPECT_FALSE(first.empty());
  // Read again with nothing changed, and shown later.
  ASSERT_TRUE(figures.read({}));
  EXPECT_EQ(servedTag(now + std::chrono::minutes{5}), first);
  // One rating rewritten: the log and the charts' points keep their length.
  writeLog(kFirstRow + kRewrittenRow);
  ASSERT_TRUE(figures.read({}));
  EXPECT_NE(servedTag(now), first);
  EXPECT_EQ(err.str(), "");
}

// Unreadable for a moment is waited on; unreadable at the next read too
// is named once, however long it lasts, and again after it read once more.
TEST_F(Figures, ALogThatStopsReadingIsNamedOnceEachTime) {
  const std::string good = reporttest::kHeader + kFirstRow + kSecondRow;
  const std::string bad = "Name,Score\r\n" + kFirstRow + kSecondRow;
  const std::string named =
      "vantrelo-report: " + reporttest::pathUtf8(kLogFile) +
      ": no header row: line 1";
  struct Step {
    const std::string* bytes;
    bool settled;
    std::size_t namedSoFar;
  };
  const Step steps[] = {{&good, true, 0}, {&bad, false, 0}, {&bad, true, 1},
                        {&bad, true, 1},  {&good, true, 1}, {&bad, false, 1},
                        {&bad, true, 2},  {&bad, true, 2}};
  int step = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(step++);
    testsupport::writeFileBytes(kLogFile, *s.bytes);
    EXPECT_EQ(figures.read({}), s.settled);
    std::size_t count = 0;
    const std::string said = err.str();
    for (std::size_t at = said.find(named); at != std::string::npos;
         at = said.find(named, at + 1)) {
      ++count;
    }
    EXPECT_EQ(count, s.namedSoFar) << said;
    // The last figures read stay served meanwhile.
    EXPECT_NE(figures.render(now)->all.json.find("\"matches\": 2"),
              std::string::npos);
  }
  EXPECT_TRUE(err.str().ends_with("(its last figures stay)\n")) << err.str();
}

}  // namespace
