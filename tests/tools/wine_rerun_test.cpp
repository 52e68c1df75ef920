// cmake/wine-rerun.sh, the Windows tests' runner under wine, on stand-in
// programs: only a program whose tests all passed before the host asserted
// at its exit runs once more; every other failure is the answer at once,
// and each output reaches its own stream whole.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdlib>
#include <ostream>
#include <string>

#include "support.h"

namespace {

// How one run of the stand-in program goes: what it writes to each stream,
// and how it ends ("exit N", or "abort" for the SIGABRT an assert ends in).
struct OneRun {
  std::string out;
  std::string err;
  std::string end;
};

const std::string kPassed =
    "[==========] 3 tests from 1 test suite ran. (12 ms total)\n"
    "[  PASSED  ] 3 tests.\n";
const std::string kFailed =
    "[==========] 3 tests from 1 test suite ran. (12 ms total)\n"
    "[  PASSED  ] 2 tests.\n"
    "[  FAILED  ] 1 test, listed below:\n"
    "[  FAILED  ] Log.Writes\n";
// The two ways the build machine's C library words an assertion.
const std::string kLoaderAsserted =
    "Inconsistency detected by ld.so: dl-close.c: 759: _dl_close: "
    "Assertion `map->l_init_called' failed!\n";
const std::string kHostAsserted =
    "wine64: ../src/loader.c:88: unload: Assertion `count > 0' failed.\n";

const OneRun kClean{kPassed, "", "exit 0"};

struct Case {
  const char* name;
  OneRun first;
  OneRun later;  // each run after the first
  int runs;      // how many times the program ran
  int status;    // the runner's exit status
  friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

// Replays first.* on its first run and later.* on each one after, counting
// its runs in `runs`.
const char* const kStandIn = R"(#!/bin/sh
ulimit -c 0
n=$(($(cat runs 2>/dev/null || echo 0) + 1))
echo "$n" >runs
run=later
[ "$n" -eq 1 ] && run=first
cat "$run.out"
cat "$run.err" >&2
end=$(cat "$run.end")
case $end in
abort) kill -ABRT $$ ;;
*) exit "${end#exit }" ;;
esac
)";

class WineRerun : public ::testing::TestWithParam<Case> {
 protected:
  void write(const std::string& name, const OneRun& run) {
    testsupport::writeFileBytes(name + ".out", run.out);
    testsupport::writeFileBytes(name + ".err", run.err);
    testsupport::writeFileBytes(name + ".end", run.end);
  }

  testsupport::TempWorkdir dir_;
};

TEST_P(WineRerun, RunsOnceMoreOnlyAfterAPassAndTheHostsAssertion) {
  const Case& c = GetParam();
  testsupport::writeFileBytes("program", kStandIn);
  write("first", c.first);
  write("later", c.later);
  const std::string command = std::string("sh ") + WINE_RERUN +
                              " sh ./program >runner.out 2>runner.err";
  const int wait = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(wait)) << wait;
  EXPECT_EQ(WEXITSTATUS(wait), c.status);
  const int runs = std::stoi(testsupport::readFileBytes("runs"));
  EXPECT_EQ(runs, c.runs);
  // Every run's output, each on its own stream, in full (the shell may add
  // its word on a program that aborted).
  const std::string out = testsupport::readFileBytes("runner.out");
  const std::string err = testsupport::readFileBytes("runner.err");
  EXPECT_EQ(out, c.first.out + (runs > 1 ? c.later.out : ""));
  EXPECT_TRUE(err.starts_with(c.first.err)) << err;
  EXPECT_EQ(err.find("running the program once more") != std::string::npos,
            runs > 1)
      << err;
  if (runs > 1) {
    EXPECT_TRUE(err.ends_with(c.later.err)) << err;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, WineRerun,
    ::testing::Values(
        Case{"PassedIsRunOnce", kClean, kClean, 1, 0},
        Case{"PassedThenTheLoaderAssertedRunsOnceMore",
             {kPassed, kLoaderAsserted, "exit 127"},
             kClean,
             2,
             0},
        Case{"PassedThenTheHostAbortedOnAnAssertRunsOnceMore",
             {kPassed, kHostAsserted, "abort"},
             kClean,
             2,
             0},
        // Once more, and no more: the second run's failure is the answer.
        Case{"AssertingEveryTimeFailsAfterOneMoreRun",
             {kPassed, kLoaderAsserted, "exit 127"},
             {kPassed, kLoaderAsserted, "exit 127"},
             2,
             127},
        Case{"AFailedTestIsNotRunAgainWhateverTheHostSaid",
             {kFailed, kLoaderAsserted, "exit 1"},
             kClean,
             1,
             1},
        Case{"AFailedTestIsNotRunAgain", {kFailed, "", "exit 1"}, kClean, 1, 1},
        Case{"PassedThenAnotherFailureAtExitIsNotRunAgain",
             {kPassed, "wine: Unhandled page fault on read access\n", "exit 3"},
             kClean,
             1,
             3},
        // A Windows program's own assert: a fault of the program's.
        Case{"PassedThenTheProgramsOwnAssertIsNotRunAgain",
             {kPassed, "Assertion failed: count > 0, file log.cpp, line 9\n",
              "exit 3"},
             kClean,
             1,
             3},
        Case{"TheHostAssertedBeforeTheTestsPassedIsNotRunAgain",
             {"[==========] Running 3 tests from 1 test suite.\n",
              kHostAsserted, "abort"},
             kClean,
             1,
             128 + SIGABRT}),
    [](const ::testing::TestParamInfo<Case>& c) { return c.param.name; });

}  // namespace
