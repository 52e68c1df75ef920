// The watcher behind --serve, one check at a time: which changes to a logs'
// folder and to named files bring a rebuild and which do not, and a rebuild
// that fails or does not settle being retried, failures reported once.
#include "serve/watch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "support.h"

namespace {

namespace fs = std::filesystem;
using vantrelo::report::Watcher;
using vantrelo::report::WatchList;
using Result = Watcher::Result;

const fs::path kFolder = "data";
const fs::path kLog = kFolder / "Vantrelo-Matches-76561198000000001.csv";
const fs::path kNamed = fs::path("elsewhere") / "mine.csv";

void append(const fs::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::app);
  out << bytes;
  if (!out.flush())
    throw std::runtime_error("cannot append to " + file.string());
}

struct Change {
  const char* name;
  std::function<void()> before;  // the files as the first check sees them
  std::function<void()> change;
  Result second;
  friend void PrintTo(const Change& c, std::ostream* os) { *os << c.name; }
};

class WatcherChanges : public ::testing::TestWithParam<Change> {
 protected:
  testsupport::TempWorkdir workdir;
  int rebuilds = 0;
  Watcher watcher{WatchList{{kFolder}, {kNamed}}, [this] {
                    ++rebuilds;
                    return true;
                  }};
};

TEST_P(WatcherChanges, RebuildOnlyForTheLogsFiles) {
  GetParam().before();
  ASSERT_EQ(watcher.check(), Result::kRebuilt);
  ASSERT_EQ(watcher.check(), Result::kUnchanged);
  GetParam().change();
  EXPECT_EQ(watcher.check(), GetParam().second);
  EXPECT_EQ(rebuilds, GetParam().second == Result::kRebuilt ? 2 : 1);
  EXPECT_EQ(watcher.check(), Result::kUnchanged);
}

void withLog() {
  fs::create_directories(kFolder);
  append(kLog, "header\r\n");
}
void nothing() {}

INSTANTIATE_TEST_SUITE_P(
    Watch, WatcherChanges,
    ::testing::Values(
        Change{"RowAppended", withLog, [] { append(kLog, "row\r\n"); },
               Result::kRebuilt},
        // File systems keep times in ticks as coarse as two seconds: an
        // append within the same tick shows in the size alone.
        Change{"AppendedWithinTheSameTimeTick", withLog,
               [] {
                 const auto time = fs::last_write_time(kLog);
                 append(kLog, "row\r\n");
                 fs::last_write_time(kLog, time);
               },
               Result::kRebuilt},
        Change{"RewrittenSameSizeLater", withLog,
               [] {
                 const auto time = fs::last_write_time(kLog);
                 std::ofstream(kLog, std::ios::binary) << "HEADER\r\n";
                 fs::last_write_time(kLog, time + std::chrono::seconds(2));
               },
               Result::kRebuilt},
        Change{"NewPlayersLog", withLog,
               [] {
                 append(kFolder / "Vantrelo-Matches-76561198000000002.csv",
                        "header\r\n");
               },
               Result::kRebuilt},
        Change{"PendingFile", withLog,
               [] { append(fs::path(kLog) += ".pending", "header\r\n"); },
               Result::kRebuilt},
        Change{"MergingFile", withLog,
               [] { append(fs::path(kLog) += ".pending-8", "header\r\n"); },
               Result::kRebuilt},
        Change{"LogRemoved", withLog, [] { fs::remove(kLog); },
               Result::kRebuilt},
        Change{"FolderAppearsEmpty", nothing,
               [] { fs::create_directories(kFolder); }, Result::kRebuilt},
        Change{"FolderAppearsWithLog", nothing, withLog, Result::kRebuilt},
        Change{"NamedFileAppears", withLog,
               [] {
                 fs::create_directories(kNamed.parent_path());
                 append(kNamed, "header\r\n");
               },
               Result::kRebuilt},
        Change{"OtherFilesIgnored", withLog,
               [] {
                 append(kFolder / "notes.txt", "x");
                 append(kFolder / "Vantrelo-Matches-someone.csv", "x");
                 append(kFolder / "Vantrelo-Matches-76561198000000001.csv.bak",
                        "x");
                 fs::create_directories(kFolder / "old");
                 append(kFolder / "old" / kLog.filename(), "x");
               },
               Result::kUnchanged},
        Change{"NothingChanges", withLog, nothing, Result::kUnchanged}));

TEST(Watcher, AFailedRebuildIsRetriedAndEachRunOfFailuresReportedOnce) {
  testsupport::TempWorkdir workdir;
  fs::create_directories(kFolder);
  std::vector<std::string> failing = {"held", "held", "torn", ""};
  std::vector<std::string> reported;
  int rebuilds = 0;
  Watcher watcher(
      WatchList{{kFolder}, {}},
      [&] {
        const std::string why =
            failing.at(static_cast<std::size_t>(rebuilds++));
        if (!why.empty()) throw std::runtime_error(why);
        return true;
      },
      [&](const std::string& why) { reported.push_back(why); });

  // Nothing on disk changes between these checks.
  EXPECT_EQ(watcher.check(), Result::kFailed);
  EXPECT_EQ(watcher.check(), Result::kFailed);
  EXPECT_EQ(watcher.check(), Result::kFailed);
  EXPECT_EQ(watcher.check(), Result::kRebuilt);
  EXPECT_EQ(watcher.check(), Result::kUnchanged);
  EXPECT_EQ(rebuilds, 4);
  EXPECT_EQ(reported, (std::vector<std::string>{"held", "torn"}));

  // A new run of the same failure is told again.
  failing.push_back("held");
  failing.push_back("");
  append(kLog, "row\r\n");
  EXPECT_EQ(watcher.check(), Result::kFailed);
  EXPECT_EQ(watcher.check(), Result::kRebuilt);
  EXPECT_EQ(reported, (std::vector<std::string>{"held", "torn", "held"}));
}

// The plugin appends while the report reads: the look before the read
// differs from the files after it, so the next check reads again.
TEST(Watcher, AChangeDuringARebuildBringsAnother) {
  testsupport::TempWorkdir workdir;
  fs::create_directories(kFolder);
  append(kLog, "header\r\n");
  int rebuilds = 0;
  Watcher watcher(WatchList{{kFolder}, {}}, [&] {
    if (rebuilds++ == 0) append(kLog, "row\r\n");
    return true;
  });
  EXPECT_EQ(watcher.check(), Result::kRebuilt);
  EXPECT_EQ(watcher.check(), Result::kRebuilt);
  EXPECT_EQ(watcher.check(), Result::kUnchanged);
  EXPECT_EQ(rebuilds, 2);
}

// A rebuild that built what it could but may read more at a second try is
// tried again with nothing changed on disk, until it settles.
TEST(Watcher, ARebuildThatDidNotSettleIsTriedAgain) {
  testsupport::TempWorkdir workdir;
  fs::create_directories(kFolder);
  std::vector<bool> settles = {false, false, true};
  std::size_t rebuilds = 0;
  Watcher watcher(WatchList{{kFolder}, {}},
                  [&] { return settles.at(rebuilds++); });
  EXPECT_EQ(watcher.check(), Result::kRebuilt);
  EXPECT_EQ(watcher.check(), Result::kRebuilt);
  EXPECT_EQ(watcher.check(), Result::kRebuilt);
  EXPECT_EQ(watcher.check(), Result::kUnchanged);
  EXPECT_EQ(rebuilds, 3u);
}

}  // namespace
