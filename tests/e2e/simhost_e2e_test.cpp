// End-to-end runs of the built simhost: it loads the built module through the
// operating system's loader and plays scenario files, and the logs it leaves
// are compared byte for byte with golden files (timestamps aside).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "log_format.h"
#include "support.h"

#if !defined(_WIN32)
#include <sys/wait.h>
#endif

namespace {

namespace fs = std::filesystem;

constexpr const char* kLogName = "Vantrelo-Matches-76561198000000000.csv";
constexpr const char* kPendingName =
    "Vantrelo-Matches-76561198000000000.csv.pending";

std::string quoted(const std::string& text) { return '"' + text + '"'; }

struct Result {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs simhost in the current folder; `arguments` are quoted as needed.
Result simhost(const std::string& arguments) {
  std::string command =
      quoted(SIMHOST_PATH) + " " + arguments + " >simhost.out 2>simhost.err";
#if defined(_WIN32)
  // cmd.exe drops the first and last quote of a line that starts with one.
  // (Spelled out: std::quoted would be found for a std::string argument.)
  command = '"' + command + '"';
#endif
  const int status = std::system(command.c_str());
  Result result;
#if defined(_WIN32)
  result.exitCode = status;
#else
  result.exitCode =
      status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
  result.out = testsupport::readFileBytes("simhost.out");
  result.err = testsupport::readFileBytes("simhost.err");
#if defined(_WIN32)
  // A Windows program's text output ends its lines in CR LF; the checks
  // compare text.
  static const std::regex crlf("\r\n");
  result.out = std::regex_replace(result.out, crlf, "\n");
  result.err = std::regex_replace(result.err, crlf, "\n");
#endif
  return result;
}

std::string withModule(const std::string& arguments) {
  return "--plugin " + quoted(VANTRELO_MODULE_PATH) + " " + arguments;
}

std::string scenarioFile(const std::string& name) {
  return (fs::path(E2E_SCENARIO_DIR) / (name + ".jsonl")).string();
}

// The capture time is the wall clock's; everything else is exact.
std::string masked(const std::string& bytes) {
  return testsupport::maskTimestamps(bytes, "<timestamp>");
}

// The regular files of a folder, by name, with their bytes.
std::map<std::string, std::string> filesIn(const fs::path& dir) {
  std::map<std::string, std::string> files;
  if (!fs::is_directory(dir)) return files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.is_regular_file()) {
      files[entry.path().filename().string()] =
          testsupport::readFileBytes(entry.path());
    }
  }
  return files;
}

// Compares every log in `dataDir` with the golden folder of that name: the
// same files, the same bytes.
void expectGoldenLogs(const fs::path& dataDir, const std::string& golden) {
  const auto expected = filesIn(fs::path(E2E_GOLDEN_DIR) / golden);
  ASSERT_FALSE(expected.empty()) << "no golden files for " << golden;
  const auto actual = filesIn(dataDir);
  std::vector<std::string> expectedNames;
  std::vector<std::string> actualNames;
  for (const auto& file : expected) expectedNames.push_back(file.first);
  for (const auto& file : actual) actualNames.push_back(file.first);
  ASSERT_EQ(actualNames, expectedNames);
  for (const auto& [name, bytes] : expected) {
    EXPECT_EQ(masked(actual.at(name)), masked(bytes)) << name;
    EXPECT_NE(actual.at(name).find("\r\n"), std::string::npos) << name;
  }
}

// The logs simhost left in the current folder's data folder.
std::map<std::string, std::string> logsLeft() {
  return filesIn("bakkesmod/data");
}

// Names a parameterised case after its `name` field.
struct ByName {
  template <typename Param>
  std::string operator()(const ::testing::TestParamInfo<Param>& c) const {
    return c.param.name;
  }
};

class Simhost : public ::testing::Test {
 protected:
  testsupport::TempWorkdir workdir;
};

// A scenario file and what its run must print besides the module line.
struct GoldenCase {
  std::string name;
  std::vector<std::string> summary;
};

void PrintTo(const GoldenCase& c, std::ostream* out) { *out << c.name; }

class SimhostGolden : public Simhost,
                      public ::testing::WithParamInterface<GoldenCase> {};

TEST_P(SimhostGolden, LeavesTheGoldenLogsAndSaysSo) {
  const GoldenCase& c = GetParam();
  const Result run = simhost(withModule(quoted(scenarioFile(c.name))));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out.rfind("module:     Vantrelo 1.1 (", 0), 0u) << run.out;
  for (const std::string& line : c.summary) {
    EXPECT_NE(run.out.find(line + "\n"), std::string::npos)
        << "missing: " << line << "\nin:\n"
        << run.out;
  }
  expectGoldenLogs("bakkesmod/data", c.name);
}

const std::string kRows = "    bakkesmod/data/" + std::string(kLogName) + ": ";
const std::string kPendingRows =
    "    bakkesmod/data/" + std::string(kLogName) + ".pending: ";
const std::string kPlayer = "  Steam ID 76561198000000000: ";

INSTANTIATE_TEST_SUITE_P(
    Scenarios, SimhostGolden,
    ::testing::Values(
        GoldenCase{"gates",
                   {"match ends: 10 played, 3 qualified", "game time:  0:50:00",
                    kPlayer + "3 qualifying matches, 0 with no row on disk",
                    kRows + "3 data rows (+3)"}},
        GoldenCase{
            "values",
            {"match ends: 9 played, 9 qualified",
             "  Steam ID 0: 1 qualifying match, 0 with no row on disk",
             "    bakkesmod/data/Vantrelo-Matches-0.csv: 1 data row (+1)",
             "    bakkesmod/data/"
             "Vantrelo-Matches-18446744073709551615.csv: 1 data row "
             "(+1)",
             // One row holds a quoted line break: still 7 rows.
             kRows + "7 data rows (+7)"}},
        GoldenCase{"rating_timing",
                   {"match ends: 5 played, 5 qualified", "game time:  0:00:29",
                    kRows + "5 data rows (+5)"}},
        GoldenCase{"reload",
                   {"match ends: 3 played, 3 qualified",
                    "reloads:    1 (1 pending completion dropped)",
                    // The match whose rating the reload cut off keeps its
                    // row, the rating unknown.
                    kPlayer + "3 qualifying matches, 0 with no row on disk",
                    kRows + "3 data rows (+3)"}},
        GoldenCase{
            "data_dir",
            {"match ends: 4 played, 4 qualified", kRows + "4 data rows (+4)"}},
        GoldenCase{"onload_twice",
                   {"match ends: 2 played, 2 qualified",
                    "reloads:    1 (0 pending completions dropped)",
                    kRows + "2 data rows (+2)"}}),
    ByName());

TEST_F(Simhost, PlaysTheBundledEveningWithTheModuleBesideIt) {
  // No --plugin and no scenario: what the README's run command does, in a
  // folder simhost has to create.
  const Result run = simhost("--workdir " + quoted("evening/run"));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out.rfind("module:     Vantrelo 1.1 (", 0), 0u) << run.out;
  EXPECT_NE(run.out.find("match ends: 12 played, 9 qualified\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find(kRows + "9 data rows (+9)\n"), std::string::npos)
      << run.out;

  const fs::path data = "evening/run/bakkesmod/data";
  const std::string log = testsupport::readFileBytes(data / kLogName);
  std::size_t lines = 0;
  for (std::size_t at = log.find("\r\n"); at != std::string::npos;
       at = log.find("\r\n", at + 2)) {
    ++lines;
  }
  EXPECT_EQ(lines, 1u + 9u) << log;
  expectGoldenLogs(data, "bundled");
}

TEST_F(Simhost, AppendsToALogLeftByAnEarlierRun) {
  ASSERT_EQ(simhost(withModule(quoted(scenarioFile("gates")))).exitCode, 0);
  const Result again = simhost(withModule(quoted(scenarioFile("gates"))));
  ASSERT_EQ(again.exitCode, 0) << again.err;
  EXPECT_NE(again.out.find(kRows + "6 data rows (+3)\n"), std::string::npos)
      << again.out;

  // The header once, then both runs' rows.
  const std::string golden =
      testsupport::readFileBytes(fs::path(E2E_GOLDEN_DIR) / "gates" / kLogName);
  const std::string rows = golden.substr(golden.find("\r\n") + 2);
  EXPECT_EQ(masked(logsLeft().at(kLogName)), masked(golden + rows));
}

TEST_F(Simhost, AFolderInTheLogsPlaceSendsRowsToThePendingFileUntilItGoes) {
  fs::create_directories(fs::path("bakkesmod/data") / kLogName);
  const Result held = simhost(withModule(quoted(scenarioFile("gates"))));
  ASSERT_EQ(held.exitCode, 0) << held.err;
  EXPECT_NE(
      held.out.find(kPlayer + "3 qualifying matches, 0 with no row on disk\n"),
      std::string::npos)
      << held.out;
  EXPECT_NE(held.out.find(kPendingRows + "3 data rows (+3)\n"),
            std::string::npos)
      << held.out;
  EXPECT_EQ(held.err,
            "simhost: 3 rows of Steam ID 76561198000000000 wait in "
            "bakkesmod/data/" +
                std::string(kLogName) +
                ".pending, and go into the log at the next match "
                "whose row can be appended to it.\n");

  fs::remove(fs::path("bakkesmod/data") / kLogName);
  const Result again = simhost(withModule(quoted(scenarioFile("gates"))));
  ASSERT_EQ(again.exitCode, 0) << again.err;
  EXPECT_EQ(again.err, "");
  EXPECT_NE(again.out.find(kRows + "6 data rows (+6)\n"), std::string::npos)
      << again.out;
  EXPECT_NE(again.out.find(kPendingRows +
                           "merged into the log and removed (3 data rows)\n"),
            std::string::npos)
      << again.out;
  // One header, the first run's rows, then the second's; nothing beside it.
  const std::string golden =
      testsupport::readFileBytes(fs::path(E2E_GOLDEN_DIR) / "gates" / kLogName);
  const std::string rows = golden.substr(golden.find("\r\n") + 2);
  const auto left = logsLeft();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(masked(left.at(kLogName)), masked(golden + rows));
}

// Files a game that died in the middle of a merge or of a write leaves in
// the data folder, one match (Goals 4) played over them, and everything
// simhost must say after its module line. Rows count where the writer's
// settling puts them: a row in the log, a pending file or a merged pending
// file is on disk, a cut row nowhere.
struct RecoveryCase {
  std::string name;
  bool logIsAFolder;  // the log held, so rows go to the pending file
  std::map<std::string, std::string> files;  // before the run
  std::map<std::string, std::string> left;   // regular files after it
  std::vector<std::string> out;
  std::string err;
};

void PrintTo(const RecoveryCase& c, std::ostream* out) { *out << c.name; }

class SimhostRecovery : public Simhost,
                        public ::testing::WithParamInterface<RecoveryCase> {};

TEST_P(SimhostRecovery, SaysWhatBecameOfEachFileAndMissesNoRow) {
  const RecoveryCase& c = GetParam();
  fs::create_directories("bakkesmod/data");
  if (c.logIsAFolder)
    fs::create_directory(fs::path("bakkesmod/data") / kLogName);
  for (const auto& [name, bytes] : c.files) {
    testsupport::writeFileBytes(fs::path("bakkesmod/data") / name, bytes);
  }
  testsupport::writeFileBytes("scenario.jsonl",
                              "{\"match\": {\"goals\": 4}}\n");

  const Result run = simhost(withModule(quoted("scenario.jsonl")));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::string expected;
  for (const std::string& line : c.out) expected += line + "\n";
  EXPECT_EQ(run.out.substr(run.out.find('\n') + 1), expected);
  EXPECT_EQ(run.err, c.err);
  std::map<std::string, std::string> left;
  for (const auto& [name, bytes] : logsLeft()) left[name] = masked(bytes);
  std::map<std::string, std::string> expectedLeft;
  for (const auto& [name, bytes] : c.left) expectedLeft[name] = masked(bytes);
  EXPECT_EQ(left, expectedLeft);
}

std::string row(int goals) {
  return "0,0," + std::to_string(goals) +
         ",1000,0,Ranked Doubles,11,1,0,0,0,2026-12-15 13:18:25,1\r\n";
}

const std::string kHeader = testsupport::kLogHeader;
const std::string kCutRow = "0,0,2,1000,0,Ranked Dou";
// A pending file renamed for a merge into the log of the header and row 1.
const std::string kMergingAfterRow1 =
    std::string(kLogName) + ".pending-" +
    std::to_string(kHeader.size() + row(1).size());
const std::vector<std::string> kOneMatch = {
    "match ends: 1 played, 1 qualified", "game time:  0:05:00",
    "log files:", kPlayer + "1 qualifying match, 0 with no row on disk"};

std::vector<std::string> oneMatchAnd(std::vector<std::string> files) {
  std::vector<std::string> lines = kOneMatch;
  lines.insert(lines.end(), files.begin(), files.end());
  return lines;
}

INSTANTIATE_TEST_SUITE_P(
    Leftovers, SimhostRecovery,
    ::testing::Values(
        // The game died after a merge's append and before the removal.
        RecoveryCase{
            "MergedPendingFileLeftBehind",
            false,
            {{kLogName, kHeader + row(1) + row(2) + row(3)},
             {std::string(kLogName) + ".pending-0",
              kHeader + row(1) + row(2) + row(3)}},
            {{kLogName, kHeader + row(1) + row(2) + row(3) + row(4)}},
            oneMatchAnd({kRows + "4 data rows (+1)",
                         "    bakkesmod/data/" + std::string(kLogName) +
                             ".pending-0: removed: its rows were in the log "
                             "already (3 data rows)"}),
            ""},
        // ... and in the middle of the append, within Goals 3's row.
        RecoveryCase{
            "MergeStoppedWithinARow",
            false,
            {{kLogName, kHeader + row(1) + row(2) + row(3).substr(0, 20)},
             {std::string(kLogName) + ".pending-" +
                  std::to_string(kHeader.size() + row(1).size()),
              kHeader + row(2) + row(3)}},
            {{kLogName, kHeader + row(1) + row(2) + row(3) + row(4)}},
            oneMatchAnd({kRows + "4 data rows (+1)",
                         "    bakkesmod/data/" + std::string(kLogName) +
                             ".pending-" +
                             std::to_string(kHeader.size() + row(1).size()) +
                             ": merged into the log and removed (2 data "
                             "rows, the first part in the log already)"}),
            ""},
        // ... beside a newer pending file, which the writer merges after it:
        // the row the log held the start of counts once.
        RecoveryCase{
            "MergeStoppedWithinARowBesideANewerPendingFile",
            false,
            {{std::string(kLogName), kHeader + row(1) + row(2).substr(0, 20)},
             {kMergingAfterRow1, kHeader + row(2) + row(3)},
             {kPendingName, kHeader + row(5)}},
            {{std::string(kLogName),
              kHeader + row(1) + row(2) + row(3) + row(5) + row(4)}},
            oneMatchAnd({kRows + "5 data rows (+3)",
                         "    bakkesmod/data/" + kMergingAfterRow1 +
                             ": merged into the log and removed (2 data "
                             "rows, the first part in the log already)",
                         kPendingRows +
                             "merged into the log and removed (1 data row)"}),
            ""},
        // ... and after the rename, before any of its rows went in.
        RecoveryCase{
            "MergeStoppedBeforeItsFirstRow",
            false,
            {{std::string(kLogName), kHeader + row(1)},
             {kMergingAfterRow1, kHeader + row(2) + row(3)}},
            {{std::string(kLogName),
              kHeader + row(1) + row(2) + row(3) + row(4)}},
            oneMatchAnd({kRows + "4 data rows (+3)",
                         "    bakkesmod/data/" + kMergingAfterRow1 +
                             ": merged into the log and removed (2 data "
                             "rows)"}),
            ""},
        // The player deleted the log while a merge waited: the rows go into
        // a new log, after its header.
        RecoveryCase{
            "MergeWaitingWhenTheLogWasDeleted",
            false,
            {{std::string(kLogName) + ".pending-500",
              kHeader + row(1) + row(2)}},
            {{kLogName, kHeader + row(1) + row(2) + row(4)}},
            oneMatchAnd({kRows + "3 data rows (+3)",
                         "    bakkesmod/data/" + std::string(kLogName) +
                             ".pending-500: merged into the log and removed "
                             "(2 data rows)"}),
            ""},
        // A log left ending in a lone CR: a blank line to be, no row.
        RecoveryCase{
            "LogEndingInALoneCarriageReturn",
            false,
            {{std::string(kLogName), kHeader + row(1) + "\r"}},
            {{std::string(kLogName), kHeader + row(1) + "\r\n" + row(4)}},
            oneMatchAnd({kRows + "2 data rows (+1)"}),
            ""},
        // A log whose last write stopped between the CR and the LF: the
        // row is whole once the LF is added.
        RecoveryCase{
            "LogCutWithinItsLastLineEnd",
            false,
            {{std::string(kLogName),
              kHeader + row(1) + row(2).substr(0, row(2).size() - 1)}},
            {{std::string(kLogName), kHeader + row(1) + row(2) + row(4)}},
            oneMatchAnd({kRows + "3 data rows (+1)"}),
            ""},
        // Power lost while a pending file was written: its cut row is no
        // match's row.
        RecoveryCase{"PendingFileWithItsLastRowCut",
                     false,
                     {{kPendingName, kHeader + row(1) + kCutRow}},
                     {{kLogName, kHeader + row(1) + row(4)}},
                     oneMatchAnd({kRows + "2 data rows (+2)",
                                  kPendingRows +
                                      "merged into the log and removed (1 "
                                      "data row; its cut last row left out)"}),
                     ""},
        // The same while the log is still held: the file is repaired and
        // takes the new row.
        RecoveryCase{
            "PendingFileWithItsLastRowCutWhileTheLogIsHeld",
            true,
            {{kPendingName, kHeader + row(1) + kCutRow}},
            {{kPendingName, kHeader + row(1) + row(4)}},
            oneMatchAnd({kPendingRows +
                         "2 data rows (+1), its cut last row removed"}),
            "simhost: 2 rows of Steam ID 76561198000000000 wait in "
            "bakkesmod/data/" +
                std::string(kPendingName) +
                ", and go into the log at the next match whose row can be "
                "appended to it.\n"}),
    ByName());

TEST_F(Simhost, EndingWithTheDataFolderHiddenLosesTheRowAndSaysSo) {
  const Result run = simhost(withModule(quoted(scenarioFile("hidden_at_end"))));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("note:       the scenario ended with bakkesmod/data "
                         "hidden as bakkesmod/data.hidden\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(
      run.out.find(kPlayer + "1 qualifying match, 1 with no row on disk\n"),
      std::string::npos)
      << run.out;
  EXPECT_EQ(run.err,
            "simhost: 1 qualifying match of Steam ID 76561198000000000 has no "
            "row in any log file.\n");
  EXPECT_FALSE(fs::exists("bakkesmod/data"));
  EXPECT_TRUE(fs::is_directory("bakkesmod/data.hidden"));
  EXPECT_TRUE(filesIn("bakkesmod/data.hidden").empty());
}

// Rows lost count against the rows the run added, not all the log holds:
// each leftover row counts once, however the files hold it. One match is
// logged, then one is lost with the data folder hidden at the end.
struct LostRowCase {
  std::string name;
  std::map<std::string, std::string> files;  // before the run
  std::string logLine;                       // what the summary says of the log
};

void PrintTo(const LostRowCase& c, std::ostream* out) { *out << c.name; }

class SimhostLostRow : public Simhost,
                       public ::testing::WithParamInterface<LostRowCase> {};

TEST_P(SimhostLostRow, IsCountedAsLost) {
  fs::create_directories("bakkesmod/data");
  for (const auto& [name, bytes] : GetParam().files) {
    testsupport::writeFileBytes(fs::path("bakkesmod/data") / name, bytes);
  }
  testsupport::writeFileBytes("scenario.jsonl",
                              "{\"match\": {\"goals\": 4}}\n"
                              "{\"data_dir\": \"hide\"}\n"
                              "{\"match\": {\"goals\": 5}}\n");
  const Result run = simhost(withModule(quoted("scenario.jsonl")));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(
      run.out.find(kPlayer + "2 qualifying matches, 1 with no row on disk\n" +
                   "    bakkesmod/data.hidden/" + kLogName + ": " +
                   GetParam().logLine + "\n"),
      std::string::npos)
      << run.out;
  EXPECT_EQ(run.err,
            "simhost: 1 qualifying match of Steam ID 76561198000000000 has no "
            "row in any log file.\n");
}

INSTANTIATE_TEST_SUITE_P(
    Leftovers, SimhostLostRow,
    ::testing::Values(
        LostRowCase{"AfterEarlierRuns",
                    {{kLogName, kHeader + row(1) + row(2) + row(3)}},
                    "4 data rows (+1)"},
        // Row 2 is in the log in part and in the merge whole.
        LostRowCase{"BesideAMergeStoppedWithinARowAndANewerPendingFile",
                    {{kLogName, kHeader + row(1) + row(2).substr(0, 20)},
                     {kMergingAfterRow1, kHeader + row(2) + row(3)},
                     {kPendingName, kHeader + row(6)}},
                    "5 data rows (+3)"}),
    ByName());

TEST_F(Simhost, RealtimeWaitsTheSecondsAndLogsTheSame) {
  const auto start = std::chrono::steady_clock::now();
  const Result run =
      simhost(withModule("--realtime " + quoted(scenarioFile("realtime"))));
  const std::chrono::duration<double> took =
      std::chrono::steady_clock::now() - start;
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The completion falls due six seconds after the match ends.
  EXPECT_GE(took.count(), 6.0);
  EXPECT_NE(run.out.find("game time:  0:00:06\n"), std::string::npos)
      << run.out;
  expectGoldenLogs("bakkesmod/data", "realtime");
}

// A bad scenario line, placed after good ones so that playing anything
// before checking everything would leave a log behind.
struct ScenarioErrorCase {
  std::string name;
  std::string lines;  // the last of them is the bad one
  std::string message;
  bool crlf = false;
};

void PrintTo(const ScenarioErrorCase& c, std::ostream* out) { *out << c.name; }

class SimhostScenarioError
    : public Simhost,
      public ::testing::WithParamInterface<ScenarioErrorCase> {};

TEST_P(SimhostScenarioError, IsRefusedWithItsLineBeforeAnythingRuns) {
  const ScenarioErrorCase& c = GetParam();
  std::string text =
      "# a good start\n{\"match\": {}}\n\n" + c.lines + "\n{\"match\": {}}\n";
  if (c.crlf) text = std::regex_replace(text, std::regex("\n"), "\r\n");
  testsupport::writeFileBytes("scenario.jsonl", text);
  int line = 4;
  for (const char ch : c.lines) line += ch == '\n' ? 1 : 0;

  const Result run = simhost(withModule("--workdir " + quoted("run") + " " +
                                        quoted("scenario.jsonl")));
  EXPECT_EQ(run.exitCode, 2);
  const std::string expected =
      "simhost: scenario.jsonl:" + std::to_string(line) + ": " + c.message;
  EXPECT_EQ(run.err.rfind(expected, 0), 0u) << run.err;
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
  EXPECT_EQ(run.out, "");
  // Not even the working folder was made.
  EXPECT_FALSE(fs::exists("run"));
}

INSTANTIATE_TEST_SUITE_P(
    Lines, SimhostScenarioError,
    ::testing::Values(
        ScenarioErrorCase{"NotJson", R"({"match": {"goals": 1,}})",
                          "not valid JSON: column "},
        ScenarioErrorCase{"NotJsonInACrLfFile", R"({"wait": 60)",
                          "not valid JSON: column ", true},
        ScenarioErrorCase{"NotAnObject", R"([{"wait": 1}])",
                          "a step must be an object with one key, such as "
                          R"({"wait": 60}; found [{"wait":1}])"},
        ScenarioErrorCase{"TwoStepsOnALine", R"({"wait": 1, "onload": true})",
                          "a step must be an object with one key"},
        ScenarioErrorCase{
            "UnknownStep", R"({"pause": 60})",
            R"(unknown step "pause" (steps: match, wait, onload, reload, )"
            "data_dir)"},
        ScenarioErrorCase{"UnknownField", R"({"match": {"goal": 1}})",
                          R"(unknown field "goal" in "match" (fields: )"
                          "steam_id, online, "},
        ScenarioErrorCase{"FieldGivenTwice",
                          R"({"match": {"goals": 1, "goals": 2}})",
                          R"(field "goals" is given twice)"},
        ScenarioErrorCase{"StringForInteger", R"({"match": {"goals": "1"}})",
                          R"("goals" must be an integer, found "1")"},
        ScenarioErrorCase{"FractionForInteger", R"({"match": {"score": 1.5}})",
                          R"("score" must be an integer, found 1.5)"},
        ScenarioErrorCase{"NumberForBool", R"({"match": {"lan": 1}})",
                          R"("lan" must be true or false, found 1)"},
        ScenarioErrorCase{"NumberForString", R"({"match": {"playlist": 11}})",
                          R"("playlist" must be a string, found 11)"},
        ScenarioErrorCase{"MatchNotAnObject", R"({"match": true})",
                          R"("match" must be an object of fields, found true)"},
        ScenarioErrorCase{"StringForWait", R"({"wait": "60"})",
                          R"("wait" must be a number of seconds, found "60")"},
        ScenarioErrorCase{"UnknownRatingWord", R"({"match": {"mmr": "NaN"}})",
                          R"("mmr" must be a number or one of "nan", "inf", )"
                          R"("-inf", found "NaN")"},
        ScenarioErrorCase{"OnloadFalse", R"({"onload": false})",
                          R"("onload" must be true, found false)"},
        ScenarioErrorCase{"ReloadNumber", R"({"reload": 1})",
                          R"("reload" must be true, found 1)"},
        ScenarioErrorCase{
            "DataDirUnknown", R"({"data_dir": "delete"})",
            R"("data_dir" must be "hide" or "restore", found "delete")"},
        ScenarioErrorCase{
            "RestoreWhileShown", R"({"data_dir": "restore"})",
            R"("data_dir": "restore" while bakkesmod/data is not hidden)"},
        ScenarioErrorCase{"HideTwice",
                          "{\"data_dir\": \"hide\"}\n{\"data_dir\": \"hide\"}",
                          R"("data_dir": "hide" while bakkesmod/data is )"
                          "already hidden since line 4"},
        ScenarioErrorCase{"TeamAbove255", R"({"match": {"team": 256}})",
                          R"("team" is 256; it must be from 0 to 255)"},
        ScenarioErrorCase{"WinnerBelowZero", R"({"match": {"winner": -1}})",
                          R"("winner" is -1; it must be from 0 to 255)"},
        ScenarioErrorCase{
            "SteamIdNegative", R"({"match": {"steam_id": -1}})",
            R"("steam_id" is -1; it must be from 0 to 18446744073709551615)"},
        ScenarioErrorCase{"SteamIdBeyond64Bits",
                          R"({"match": {"steam_id": 18446744073709551616}})",
                          R"("steam_id" is 1.8446744073709552e+19; it must )"
                          "be from 0 to 18446744073709551615"},
        ScenarioErrorCase{
            "RankedBeyond32Bits", R"({"match": {"ranked": 4294967296}})",
            R"("ranked" is 4294967296; it must be from 0 to 4294967295)"},
        ScenarioErrorCase{"PlaylistIdBeyondInt",
                          R"({"match": {"playlist_id": 2147483648}})",
                          R"("playlist_id" is 2147483648; it must be from )"
                          "-2147483648 to 2147483647"},
        ScenarioErrorCase{"AfterNegative", R"({"match": {"after": -1}})",
                          R"("after" is -1; it must be from 0 to 31536000 )"
                          "seconds"},
        ScenarioErrorCase{"WaitBeyondAYear", R"({"wait": 31536001})",
                          R"("wait" is 31536001; it must be from 0 to )"
                          "31536000 seconds"},
        ScenarioErrorCase{"RatingBeyondFloat", R"({"match": {"mmr": 1e39}})",
                          R"("mmr" is 1e+39; it must fit a 32-bit float)"}),
    ByName());

// A module simhost must refuse, and how stderr starts when it does: the
// message names the file ("{}" here) and, for a record from another build,
// the build it found.
struct ModuleErrorCase {
  std::string name;
  std::string path;  // empty: a file that does not exist
  std::string message;
};

void PrintTo(const ModuleErrorCase& c, std::ostream* out) { *out << c.name; }

class SimhostModuleError
    : public Simhost,
      public ::testing::WithParamInterface<ModuleErrorCase> {};

TEST_P(SimhostModuleError, IsRefusedBeforeAnyMatch) {
  const ModuleErrorCase& c = GetParam();
  const std::string path =
      c.path.empty() ? (workdir.path() / "absent" / "Vantrelo.so").string()
                     : c.path;
  std::string expected = c.message;
  expected.replace(expected.find("{}"), 2, path);

  const Result run =
      simhost("--plugin " + quoted(path) + " " + quoted(scenarioFile("gates")));
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.err.rfind(expected, 0), 0u) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(logsLeft().empty());
  // The host never got as far as the module's create or destroy.
  EXPECT_FALSE(fs::exists("bad-module-created"));
  EXPECT_FALSE(fs::exists("bad-module-destroyed"));
}

INSTANTIATE_TEST_SUITE_P(
    Modules, SimhostModuleError,
    ::testing::Values(
        ModuleErrorCase{"Missing", "", "simhost: cannot load {}: "},
        ModuleErrorCase{"WithoutExports", NO_EXPORTS_MODULE_PATH,
                        "simhost: {}: no exports record\n"},
        ModuleErrorCase{"FromApiBuild72", API_BUILD_72_MODULE_PATH,
                        "simhost: {}: apiBuild is 72, expected 73\n"}),
    ByName());

TEST_F(Simhost, HelpAndVersionAnswerOnStdout) {
  const Result help = simhost("--help");
  EXPECT_EQ(help.exitCode, 0);
  for (const char* text : {"Usage: simhost [OPTIONS] [SCENARIO]", "--plugin",
                           "--workdir", "--realtime", "--version"}) {
    EXPECT_NE(help.out.find(text), std::string::npos) << help.out;
  }
  const Result version = simhost("--version");
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, "simhost " SIMHOST_VERSION "\n");
  EXPECT_FALSE(fs::exists("bakkesmod"));
}

TEST_F(Simhost, BadCommandLinesAreRefused) {
  const Result unknown = simhost("--speed 2");
  EXPECT_EQ(unknown.exitCode, 2);
  EXPECT_EQ(unknown.err.rfind("simhost: ", 0), 0u) << unknown.err;
  EXPECT_NE(unknown.err.find("--speed"), std::string::npos) << unknown.err;

  const Result absent = simhost(withModule(quoted("absent.jsonl")));
  EXPECT_EQ(absent.exitCode, 2);
  EXPECT_EQ(absent.err, "simhost: absent.jsonl: cannot read the file\n");
  EXPECT_FALSE(fs::exists("bakkesmod"));
}

}  // namespace
