// The skipped rows --serve reports: each file, line and message once, however
// often the log is read again.
#include "serve/problems_once.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using vantrelo::report::ProblemsOnce;

TEST(ProblemsOnce, EachFileLineAndMessageOnce) {
  struct Step {
    const char* file;
    std::uint64_t line;
    const char* message;
    bool first;
  };
  const Step steps[] = {
      {"a.csv", 3, "bad MMR", true},
      {"a.csv", 3, "bad MMR", false},  // the same row at the next read
      {"a.csv", 4, "bad MMR", true},
      {"b.csv", 3, "bad MMR", true},
      {"a.csv", 3, "bad Win", true},  // the row edited, still wrong
      {"a.csv", 3, "bad MMR", false},
      {"b.csv", 3, "bad MMR", false},
  };
  ProblemsOnce once;
  for (const Step& step : steps) {
    EXPECT_EQ(once.firstTime(step.file, step.line, step.message), step.first)
        << step.file << ":" << step.line << ": " << step.message;
  }
}

}  // namespace
