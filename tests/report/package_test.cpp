// The zip players get, unpacked by the test's fixture: it holds the program
// and the guide and nothing else, the guide leads with the double-click and
// quotes the window's words, says where the log is and what to type, and
// the program from it reads a game folder's logs under wine.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "report_test_util.h"
#include "support.h"
#include "win_process.h"
#include "windows/launch.h"

namespace {

namespace fs = std::filesystem;

const fs::path kUnpacked = UNPACK_DIR;

TEST(Package, HoldsTheProgramTheGuideAndTheChartLibrarysLicenseOnly) {
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(kUnpacked)) {
    names.insert(entry.path().filename().string());
  }
  EXPECT_EQ(names, (std::set<std::string>{"README.txt", "uPlot-LICENSE.txt",
                                          "vantrelo-report.exe"}));
  EXPECT_EQ(testsupport::readFileBytes(kUnpacked / "uPlot-LICENSE.txt")
                .rfind("The MIT License", 0),
            0u);
  const std::string guide =
      testsupport::readFileBytes(kUnpacked / "README.txt");
  for (const char* says :
       {"bakkesmod\\data\\Vantrelo-Matches-<your Steam ID>.csv",
        "vantrelo-report --html report.html\r\n", "report.html", "--data-dir",
        "Double-click it", "Closing it stops the report",
        "    http://127.0.0.1:8470/overlay\r\n", "\"More info\"",
        "\"Run anyway\"", "--serve --port"}) {
    EXPECT_NE(guide.find(says), std::string::npos) << says;
  }
}

// The guide quotes what the double-click's window says, so a player can
// match the two: each quote must be in the guide and in the program's line.
TEST(Package, TheGuideQuotesWhatTheWindowSays) {
  using namespace vantrelo::report;
  const std::string guide =
      testsupport::readFileBytes(kUnpacked / "README.txt");
  const struct {
    const char* quote;
    std::string line;
  } quotes[] = {
      {"No match logs yet", whereItLooked("bakkesmod/data", false)},
      {"already running", alreadyRunning(8470, true)},
      {"in use by another program", portInUse(8470)},
  };
  for (const auto& q : quotes) {
    EXPECT_NE(guide.find("\"" + std::string(q.quote) + "\""), std::string::npos)
        << q.quote;
    EXPECT_NE(q.line.find(q.quote), std::string::npos) << q.line;
  }
}

TEST(Package, ItsProgramReadsAGameFolder) {
  testsupport::TempWorkdir dir;
  fs::create_directories("bakkesmod/data");
  testsupport::writeFileBytes(
      "bakkesmod/data/Vantrelo-Matches-76561198000000000.csv",
      reporttest::sampleLog());
  // As the guide says: the program copied into the game folder, run there.
  fs::copy_file(kUnpacked / "vantrelo-report.exe", "vantrelo-report.exe");
  const reporttest::Run run =
      reporttest::runProgram(dir.path() / "vantrelo-report.exe",
                             {"--html", "report.html"}, dir.path());
  EXPECT_EQ(run.code, 0u) << run.err;
  EXPECT_EQ(run.out.find("=== Steam ID 76561198000000000 ===\r\n\r\n198 "
                         "matches from 2024-03-01 20:04 to 2024-04-11 19:18"),
            0u)
      << run.out;
  EXPECT_NE(run.out.find("The report as a page: " +
                         reporttest::pathUtf8(dir.path() / "report.html")),
            std::string::npos)
      << run.out;
  const std::string page = testsupport::readFileBytes("report.html");
  EXPECT_NE(page.find("<h2>Steam ID 76561198000000000</h2>"),
            std::string::npos);
}

}  // namespace
