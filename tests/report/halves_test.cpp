// One large log read in two halves at once must give exactly what one pass
// gives: the same figures, sessions, chart points and messages, whatever
// falls at the middle; and what the middle could change must send it back
// to the one pass.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "render.h"
#include "report.h"
#include "report_test_util.h"
#include "support.h"

namespace {

using namespace vantrelo::report;

struct Reading {
  std::string json;
  std::vector<std::string> problems;
  std::vector<std::string> points;
  bool inHalves;
};

Reading collectFrom(const std::string& bytes, std::uint64_t parallelFrom) {
  testsupport::TempWorkdir dir;
  testsupport::writeFileBytes("log.csv", bytes);
  Reading run;
  const Collected collected = collect(
      {"log.csv"}, Filter{}, 3600, true,
      [&](const Problem& p) {
        run.problems.push_back(p.file + ":" + std::to_string(p.line) + ": " +
                               p.message);
      },
      parallelFrom);
  run.json = summaryJson(collected.summary, 60, true).dump(1);
  for (const ChartPoint& p : collected.points) {
    run.points.push_back(std::to_string(p.time) + "/" +
                         std::to_string(p.rating) + "/" +
                         std::to_string(p.playlistId));
  }
  run.inHalves = collected.inHalves;
  return run;
}

// The log's lines, and the index of the line the byte middle falls in.
std::vector<std::string> linesOf(const std::string& log, std::size_t& middle) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  middle = 0;
  while (start < log.size()) {
    const std::size_t end = log.find('\n', start);
    lines.push_back(log.substr(start, end - start + 1));
    if (start <= log.size() / 2) middle = lines.size() - 1;
    start = end + 1;
  }
  return lines;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line;
  return out;
}

// The sample log four times over (ratings and times going on), so sessions
// and streaks run across the middle.
std::string longLog() {
  const std::string sample = reporttest::sampleLog();
  std::string log = sample;
  const std::string rows = sample.substr(sample.find('\n') + 1);
  for (int year = 2025; year <= 2027; ++year) {
    std::string copy = rows;
    for (std::size_t at = copy.find("2024-"); at != std::string::npos;
         at = copy.find("2024-", at + 5)) {
      copy.replace(at, 4, std::to_string(year));
    }
    log += copy;
  }
  return log;
}

const bool kTwoCores = std::thread::hardware_concurrency() >= 2;

void expectSame(const std::string& log, bool halves) {
  const Reading once = collectFrom(log, static_cast<std::uint64_t>(-1));
  const Reading twice = collectFrom(log, 0);
  EXPECT_FALSE(once.inHalves);
  if (kTwoCores) {
    EXPECT_EQ(twice.inHalves, halves);
  }
  EXPECT_EQ(twice.json, once.json);
  EXPECT_EQ(twice.problems, once.problems);
  EXPECT_EQ(twice.points, once.points);
}

TEST(Halves, CleanLogGivesTheSameFigures) { expectSame(longLog(), true); }

TEST(Halves, OddRowsAroundTheMiddleGiveTheSameFiguresAndMessages) {
  std::size_t middle = 0;
  std::vector<std::string> lines = linesOf(longLog(), middle);
  // Near the start, around the middle and at the end: broken rows, an old
  // comma title, the header again, rows without a time right after the
  // middle (they take the time before them), a blank line.
  const std::vector<std::string> odd = {
      "1,0,2,1012,1,Ranked Doubles,11,1,1,450,4,2024-03-01 19:02:11,x\r\n",
      "0,0,1,1180,0,Snow Day, Extra,30,0,1,150,2,,0\r\n",
      std::string(reporttest::kHeader), "\r\n", "0,1\r\n"};
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(middle + 1),
               {"0,0,1,1000,0,Ranked Doubles,11,1,0,100,1,,1\r\n",
                "0,0,0,1001,0,Ranked Doubles,11,1,0,100,1,,0\r\n"});
  for (const std::size_t at : {std::size_t{3}, middle - 2, lines.size() - 3}) {
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), odd.begin(),
                 odd.end());
  }
  const std::string log = joined(lines);
  expectSame(log, true);
  EXPECT_EQ(collectFrom(log, 0).problems.size(), 6u);  // two an insertion
}

TEST(Halves, QuoteOpenAcrossTheMiddleFallsBackToOnePass) {
  std::size_t middle = 0;
  std::vector<std::string> lines = linesOf(longLog(), middle);
  // A title quoted over two hundred lines, the middle of the log inside it.
  std::string title = "0,0,1,900,0,\"Long";
  for (int i = 0; i < 200; ++i) title += "\r\nline " + std::to_string(i);
  title += "\",50,1,0,100,1,,1\r\n";
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(middle - 5), title);
  const std::string log = joined(lines);
  const std::size_t start = log.find("\"Long");
  ASSERT_LT(start, log.size() / 2);
  ASSERT_GT(log.find("line 199"), log.size() / 2);
  expectSame(log, false);
}

TEST(Halves, OtherHeaderInTheFirstHalfFallsBackToOnePass) {
  std::size_t middle = 0;
  std::vector<std::string> lines = linesOf(longLog(), middle);
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(middle / 2),
               std::string("Region,") + reporttest::kHeader);
  // The rows after it have a field more in front.
  for (std::size_t i = middle / 2 + 1; i < lines.size(); ++i) {
    lines[i] = "EU," + lines[i];
  }
  expectSame(joined(lines), false);
}

TEST(Halves, SmallLogs) {
  for (const std::string& log :
       {std::string(), std::string(reporttest::kHeader),
        std::string(reporttest::kHeader) +
            "0,0,1,1000,0,R,11,1,0,100,1,2024-03-01 19:00:00,1",
        std::string(reporttest::kHeader) +
            "0,0,1,1000,0,R,11,1,0,100,1,2024-03-01 19:00:00,1\r\n"
            "0,0,1,1010,0,R,11,1,0,100,1,2024-03-01 19:10:00,0\r\n"}) {
    const Reading once = collectFrom(log, static_cast<std::uint64_t>(-1));
    const Reading twice = collectFrom(log, 0);
    EXPECT_EQ(twice.json, once.json) << log;
    EXPECT_EQ(twice.problems, once.problems) << log;
  }
}

}  // namespace
