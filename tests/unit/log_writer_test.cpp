// The log writer on its own, over files a stop or a damaged disk can leave:
// pending files, pending files caught in a merge, cut rows, a log edited by
// hand. Whatever the start, every row ends up in the log once, in order.
#include "log_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "log_files.h"
#include "log_format.h"
#include "support.h"

#if !defined(_WIN32)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#endif

namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kSteamId = 76561198000000000ULL;
const fs::path kData = "bakkesmod/data";
const std::string kHeader = testsupport::kLogHeader;
const std::string kLog = "Vantrelo-Matches-76561198000000000.csv";
const std::string kPending = kLog + ".pending";

std::string row(int goals) {
  return "0,0," + std::to_string(goals) +
         ",1000,0,Ranked Doubles,11,1,0,0,0,2026-12-15 13:18:25,1\r\n";
}

// A row whose title holds a line break, so a cut inside it cuts inside
// quotes.
const std::string kQuotedRow =
    "0,0,7,1000,0,\"Two\r\nLines\",11,1,0,0,0,2026-12-15 13:18:25,1\r\n";

std::string merging(std::size_t offset) {
  return kLog + ".pending-" + std::to_string(offset);
}

std::map<std::string, std::string> filesIn(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    files[entry.path().filename().string()] =
        testsupport::readFileBytes(entry.path());
  }
  return files;
}

class LogWriterTest : public ::testing::Test {
 protected:
  LogWriterTest() { fs::create_directories(kData); }

  void write(const std::string& name, const std::string& bytes) {
    testsupport::writeFileBytes(kData / name, bytes);
  }

  testsupport::TempWorkdir workdir;
  std::ofstream stream;
};

struct FileState {
  const char* name;
  std::map<std::string, std::string> files;  // in the data folder
  std::string newRows;                       // the next completion's rows
  std::string log;                           // the log afterwards
  friend void PrintTo(const FileState& c, std::ostream* os) { *os << c.name; }
};

class LogWriterStart : public LogWriterTest,
                       public ::testing::WithParamInterface<FileState> {};

TEST_P(LogWriterStart, EndsWithEveryRowInTheLogOnceAndNothingBesideIt) {
  for (const auto& [name, bytes] : GetParam().files) write(name, bytes);
  LogWriter writer(stream);
  writer.add(kSteamId, GetParam().newRows);
  writer.flush();
  EXPECT_EQ(writer.waitingRows(), 0u);
  EXPECT_EQ(filesIn(kData),
            (std::map<std::string, std::string>{{kLog, GetParam().log}}));
}

// What a reader that leaves the files alone counts: the same rows, before
// the new ones (and the line end the writer adds before them).
TEST_P(LogWriterStart, ReadersSettleTheFilesAsTheWriterDoes) {
  std::string log;
  std::vector<logfiles::MergingFile> mergingFiles;
  const std::string* pending = nullptr;
  for (const auto& [name, bytes] : GetParam().files) {
    const auto file = logfiles::parseName(name);
    ASSERT_TRUE(file) << name;
    if (file->kind == logfiles::Kind::kLog) log = bytes;
    if (file->kind == logfiles::Kind::kPending) pending = &bytes;
    if (file->kind == logfiles::Kind::kMerging) {
      mergingFiles.emplace_back(file->offset, bytes);
    }
  }
  std::string settled = logfiles::settledLog(log, mergingFiles, pending);
  settled += logfiles::lineEndFor(settled);
  // Every case has rows before the new ones, so none may settle to nothing
  // or to a bare header.
  const std::string& expected = GetParam().log;
  const std::string& newRows = GetParam().newRows;
  ASSERT_GT(expected.size(), kHeader.size() + newRows.size());
  ASSERT_EQ(expected.substr(expected.size() - newRows.size()), newRows);
  EXPECT_EQ(settled, expected.substr(0, expected.size() - newRows.size()));
}

const std::string kLogBytes = kHeader + row(1);
const std::size_t kEnd = kLogBytes.size();

INSTANTIATE_TEST_SUITE_P(
    States, LogWriterStart,
    ::testing::Values(
        FileState{"LogOnly", {{kLog, kLogBytes}}, row(3), kLogBytes + row(3)},
        FileState{
            "PendingNotYetMerged",
            {{kLog, kLogBytes}, {kPending, kHeader + row(2) + kQuotedRow}},
            row(3),
            kLogBytes + row(2) + kQuotedRow + row(3)},
        FileState{"PendingAndNoLog",
                  {{kPending, kHeader + row(2)}},
                  row(3),
                  kHeader + row(2) + row(3)},
        FileState{"MergeStoppedWithAllRowsInTheLog",
                  {{kLog, kLogBytes + row(2) + kQuotedRow},
                   {merging(kEnd), kHeader + row(2) + kQuotedRow}},
                  row(3),
                  kLogBytes + row(2) + kQuotedRow + row(3)},
        FileState{"MergeStoppedWithTheFirstPartInTheLog",
                  {{kLog, kLogBytes + row(2) + kQuotedRow.substr(0, 20)},
                   {merging(kEnd), kHeader + row(2) + kQuotedRow}},
                  row(3),
                  kLogBytes + row(2) + kQuotedRow + row(3)},
        FileState{"MergeStoppedBeforeAnyRowReachedTheLog",
                  {{kLog, kLogBytes}, {merging(kEnd), kHeader + row(2)}},
                  row(3),
                  kLogBytes + row(2) + row(3)},
        FileState{"MergeIntoANewLogStoppedBeforeItsHeader",
                  {{merging(0), kHeader + row(2)}},
                  row(3),
                  kHeader + row(2) + row(3)},
        // The player deleted the log, or made a new one, while a merge
        // waited: the log no longer holds the offset, so none of the rows.
        FileState{"MergeIntoALogDeletedSince",
                  {{merging(kEnd), kHeader + row(2)}},
                  row(3),
                  kHeader + row(2) + row(3)},
        FileState{"MergeIntoALogEmptiedSince",
                  {{kLog, ""}, {merging(kEnd), kHeader + row(2)}},
                  row(3),
                  kHeader + row(2) + row(3)},
        FileState{"MergeIntoALogMadeAnewAndShorter",
                  {{kLog, kHeader + row(7)},
                   {merging(kEnd + row(1).size()), kHeader + row(2)}},
                  row(3),
                  kHeader + row(7) + row(2) + row(3)},
        FileState{"MergeIntoALogMadeAnewWithoutItsLastLineEnd",
                  {{kLog, kHeader + row(7).substr(0, row(7).size() - 2)},
                   {merging(kEnd), kHeader + row(2)}},
                  row(3),
                  kHeader + row(7) + row(2) + row(3)},
        FileState{"MergeStoppedAndNewerRowsPending",
                  {{kLog, kLogBytes},
                   {merging(kEnd), kHeader + row(2)},
                   {kPending, kHeader + row(3)}},
                  row(4),
                  kLogBytes + row(2) + row(3) + row(4)},
        FileState{
            "PendingWithItsLastRowCut",
            {{kLog, kLogBytes}, {kPending, kHeader + row(2) + "0,0,3,10"}},
            row(4),
            kLogBytes + row(2) + row(4)},
        FileState{"PendingCutInsideAQuotedLineBreak",
                  {{kLog, kLogBytes},
                   {kPending, kHeader + row(2) + kQuotedRow.substr(0, 22)}},
                  row(4),
                  kLogBytes + row(2) + row(4)},
        FileState{"PendingWithATailOfNulBytes",
                  {{kLog, kLogBytes},
                   {kPending, kHeader + row(2) + std::string(512, '\0')}},
                  row(3),
                  kLogBytes + row(2) + row(3)},
        FileState{"PendingEmpty",
                  {{kLog, kLogBytes}, {kPending, ""}},
                  row(3),
                  kLogBytes + row(3)},
        FileState{"PendingWithItsHeaderCut",
                  {{kLog, kLogBytes}, {kPending, kHeader.substr(0, 12)}},
                  row(3),
                  kLogBytes + row(3)},
        FileState{"LogWithoutItsLastLineEnd",
                  {{kLog, kHeader + row(1).substr(0, row(1).size() - 2)}},
                  row(3),
                  kLogBytes + row(3)},
        FileState{"LogWithoutItsLastLineEndAndPending",
                  {{kLog, kHeader + row(1).substr(0, row(1).size() - 2)},
                   {kPending, kHeader + row(2)}},
                  row(3),
                  kLogBytes + row(2) + row(3)},
        // A write cut between the CR and the LF of its last line end: the
        // LF completes the row, where CR LF would leave "\r\r\n".
        FileState{"LogCutWithinItsLastLineEnd",
                  {{kLog, kLogBytes.substr(0, kLogBytes.size() - 1)}},
                  row(3),
                  kLogBytes + row(3)},
        FileState{"LogCutWithinItsLastLineEndAndPending",
                  {{kLog, kLogBytes.substr(0, kLogBytes.size() - 1)},
                   {kPending, kHeader + row(2)}},
                  row(3),
                  kLogBytes + row(2) + row(3)},
        // A lone CR after the last row: a blank line, which readers skip.
        FileState{"LogEndingInALoneCarriageReturn",
                  {{kLog, kLogBytes + "\r"}},
                  row(3),
                  kLogBytes + "\r\n" + row(3)}),
    [](const ::testing::TestParamInfo<FileState>& c) { return c.param.name; });

// Stands in for a pending file that cannot be removed (held open by a
// program that shares no deleting, say) while `stuck` is set.
class StuckRemoval : public LogWriter {
 public:
  using LogWriter::LogWriter;
  bool stuck = true;

 protected:
  bool removeFile(const fs::path& file) override {
    return !stuck && LogWriter::removeFile(file);
  }
};

// How the log ended before the merge: whole, or cut before or within its
// last line end, which the merge completes first. The merging file is named
// after the log's size once completed, so a file the next game finds is
// settled by the right bytes.
struct LogEnd {
  const char* name;
  std::string log;  // before the first game's rows
  friend void PrintTo(const LogEnd& c, std::ostream* os) { *os << c.name; }
};

class LogWriterStuckMerge : public LogWriterTest,
                            public ::testing::WithParamInterface<LogEnd> {};

TEST_P(LogWriterStuckMerge, AMergedFileThatCannotGoIsNeverMergedTwice) {
  write(kLog, GetParam().log);
  write(kPending, kHeader + row(2));
  {
    StuckRemoval writer(stream);
    writer.add(kSteamId, row(3));
    writer.flush();
    writer.add(kSteamId, row(4));
    writer.flush();
    // At unload the removal fails once more; the game then closes.
    writer.flush();
  }
  EXPECT_EQ(filesIn(kData), (std::map<std::string, std::string>{
                                {kLog, kLogBytes + row(2) + row(3) + row(4)},
                                {merging(kEnd), kHeader + row(2)}}));
  // The next game settles the file by the log's bytes and removes it.
  LogWriter next(stream);
  next.add(kSteamId, row(5));
  next.flush();
  EXPECT_EQ(filesIn(kData),
            (std::map<std::string, std::string>{
                {kLog, kLogBytes + row(2) + row(3) + row(4) + row(5)}}));
}

INSTANTIATE_TEST_SUITE_P(
    LogEnds, LogWriterStuckMerge,
    ::testing::Values(LogEnd{"Whole", kLogBytes},
                      LogEnd{"CutBeforeItsLastLineEnd",
                             kLogBytes.substr(0, kEnd - 2)},
                      LogEnd{"CutBetweenItsLastCarriageReturnAndLineFeed",
                             kLogBytes.substr(0, kEnd - 1)}),
    [](const ::testing::TestParamInfo<LogEnd>& c) { return c.param.name; });

// A merge whose log was deleted, emptied or made anew since holds rows that
// log cannot have; it is renamed after that log's size before its rows go
// in, so a stop before its removal leaves a file the next game settles by
// the right bytes: its rows are not appended twice.
struct LostLog {
  const char* name;
  std::optional<std::string> log;  // nullopt: no log at all
  std::string settled;             // the log once the merge went in
  std::size_t offset;              // where in it the merged rows begin
  friend void PrintTo(const LostLog& c, std::ostream* os) { *os << c.name; }
};

class LogWriterMergeIntoALostLog
    : public LogWriterTest,
      public ::testing::WithParamInterface<LostLog> {};

TEST_P(LogWriterMergeIntoALostLog, IsRenamedSoAStuckRemovalCannotDoubleIt) {
  const LostLog& c = GetParam();
  if (c.log) write(kLog, *c.log);
  write(merging(4096), kHeader + row(2));
  {
    StuckRemoval writer(stream);
    writer.add(kSteamId, row(3));
    writer.flush();
    writer.add(kSteamId, row(4));
    writer.flush();
  }
  EXPECT_EQ(filesIn(kData), (std::map<std::string, std::string>{
                                {kLog, c.settled + row(3) + row(4)},
                                {merging(c.offset), kHeader + row(2)}}));
  LogWriter next(stream);
  next.add(kSteamId, row(5));
  next.flush();
  EXPECT_EQ(filesIn(kData), (std::map<std::string, std::string>{
                                {kLog, c.settled + row(3) + row(4) + row(5)}}));
}

INSTANTIATE_TEST_SUITE_P(
    Logs, LogWriterMergeIntoALostLog,
    ::testing::Values(
        LostLog{"Deleted", std::nullopt, kHeader + row(2), 0},
        LostLog{"Emptied", "", kHeader + row(2), 0},
        LostLog{"MadeAnew", kHeader + row(7), kHeader + row(7) + row(2),
                (kHeader + row(7)).size()},
        // Its last line end completed first: the rows begin after it.
        LostLog{"MadeAnewWithoutItsLastLineEnd",
                kHeader + row(7).substr(0, row(7).size() - 2),
                kHeader + row(7) + row(2), (kHeader + row(7)).size()},
        LostLog{"MadeAnewAndCutBetweenItsLastCarriageReturnAndLineFeed",
                kHeader + row(7).substr(0, row(7).size() - 1),
                kHeader + row(7) + row(2), (kHeader + row(7)).size()}),
    [](const ::testing::TestParamInfo<LostLog>& c) { return c.param.name; });

TEST_F(LogWriterTest, AMergedFileThatCouldNotGoIsRemovedWithALaterRow) {
  write(kLog, kLogBytes);
  write(kPending, kHeader + row(2));
  StuckRemoval writer(stream);
  writer.add(kSteamId, row(3));
  writer.flush();
  ASSERT_TRUE(fs::exists(kData / merging(kEnd)));
  writer.stuck = false;
  writer.add(kSteamId, row(4));
  writer.flush();
  EXPECT_EQ(filesIn(kData), (std::map<std::string, std::string>{
                                {kLog, kLogBytes + row(2) + row(3) + row(4)}}));
}

// Stands in for a close that fails once for each file named in `failing`,
// after every byte of the write got in: a drive that reports a write error
// only when the file is closed.
class FailingClose : public LogWriter {
 public:
  FailingClose(std::ofstream& stream, std::set<std::string> failing)
      : LogWriter(stream), failing_(std::move(failing)) {}
  bool failed = false;  // whether any close failed

 protected:
  bool closeWritten(const fs::path& file) override {
    const bool closed = LogWriter::closeWritten(file);
    if (failing_.erase(file.filename().string()) == 0) return closed;
    failed = true;
    return false;
  }

 private:
  std::set<std::string> failing_;
};

// The player deletes a log the writer knows lacks its last line end, while
// its rows wait elsewhere: the log made for them holds the header and the
// rows, with no line end (so no blank line) between.
struct DeletedUnended {
  const char* name;
  std::set<std::string> failing;  // whose first close fails
  std::size_t waiting;            // rows in memory before the deletion
  friend void PrintTo(const DeletedUnended& c, std::ostream* os) {
    *os << c.name;
  }
};

class LogWriterDeletedUnended
    : public LogWriterTest,
      public ::testing::WithParamInterface<DeletedUnended> {};

TEST_P(LogWriterDeletedUnended, IsRemadeAsHeaderAndRows) {
  write(kLog, kHeader + row(1).substr(0, row(1).size() - 2));
  FailingClose writer(stream, GetParam().failing);
  writer.add(kSteamId, row(2));
  writer.flush();
  ASSERT_TRUE(writer.failed);
  ASSERT_EQ(writer.waitingRows(), GetParam().waiting);
  fs::remove(kData / kLog);
  writer.add(kSteamId, row(3));
  writer.flush();
  EXPECT_EQ(writer.waitingRows(), 0u);
  EXPECT_EQ(
      filesIn(kData),
      (std::map<std::string, std::string>{{kLog, kHeader + row(2) + row(3)}}));
}

INSTANTIATE_TEST_SUITE_P(Waits, LogWriterDeletedUnended,
                         ::testing::Values(
                             // Merged from the pending file into the new log.
                             DeletedUnended{"InThePendingFile", {kLog}, 0},
                             // Appended to the new log from memory.
                             DeletedUnended{"InMemory", {kLog, kPending}, 1}),
                         [](const ::testing::TestParamInfo<DeletedUnended>& c) {
                           return c.param.name;
                         });

// An append that fails in the log or in the pending file: cut off part-way,
// as by a disk that fills up in the middle of the write (a file-size limit
// here), or with all its bytes in but a failing close. Either way the file
// must lose what got in, because the rows are then written elsewhere or kept
// to be written again.
enum class Failure { kPartWay, kAtClose };

struct FailedAppend {
  const char* name;
  Failure failure;
  bool logIsADirectory;  // so the rows go to the pending file
  const char* target;    // the file whose append fails
  std::size_t waiting;   // rows in memory after the failed append
  friend void PrintTo(const FailedAppend& c, std::ostream* os) {
    *os << c.name;
  }
};

class LogWriterFailedAppend
    : public LogWriterTest,
      public ::testing::WithParamInterface<FailedAppend> {};

TEST_P(LogWriterFailedAppend, TakesBackWhatGotInOfIt) {
  const FailedAppend& c = GetParam();
  const std::string target = c.target;
  std::string full = kHeader;
  while (full.size() < 4000) full += row(1);
  if (c.logIsADirectory) {
    fs::create_directory(kData / kLog);
  }
  write(target, full);

  if (c.failure == Failure::kAtClose) {
    FailingClose writer(stream, {target});
    writer.add(kSteamId, row(2));
    writer.add(kSteamId, row(3));
    writer.flush();
    ASSERT_TRUE(writer.failed);
    EXPECT_EQ(writer.waitingRows(), c.waiting);
  } else {
#if defined(_WIN32)
    FAIL() << "not instantiated on Windows";
#else
    // Run in a child process, which the limit stays in.
    const std::size_t limit = full.size() + row(2).size() / 2;
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
      std::signal(SIGXFSZ, SIG_IGN);
      const rlimit cap{limit, limit};
      if (setrlimit(RLIMIT_FSIZE, &cap) != 0) _exit(3);
      std::ofstream childStream;
      LogWriter writer(childStream);
      writer.add(kSteamId, row(2));
      writer.add(kSteamId, row(3));
      writer.flush();
      _exit(writer.waitingRows() == c.waiting ? 0 : 4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "3: no limit, 4: rows not where due";
#endif
  }

  // The file whose append failed holds no part of the rows.
  EXPECT_EQ(testsupport::readFileBytes(kData / target), full);
  if (!c.logIsADirectory) {
    // The pending file took them in one piece, and they reach the log once.
    EXPECT_EQ(testsupport::readFileBytes(kData / kPending),
              kHeader + row(2) + row(3));
    LogWriter writer(stream);
    writer.add(kSteamId, row(4));
    writer.flush();
    EXPECT_EQ(filesIn(kData), (std::map<std::string, std::string>{
                                  {kLog, full + row(2) + row(3) + row(4)}}));
  }
}

const FailedAppend kFailedAppends[] = {
// Windows has no file-size limit to cut a write with.
#if !defined(_WIN32)
    {"LogCutPartWay", Failure::kPartWay, false,
     "Vantrelo-Matches-76561198000000000.csv", 0},
    {"PendingFileCutPartWay", Failure::kPartWay, true,
     "Vantrelo-Matches-76561198000000000.csv.pending", 2},
#endif
    {"LogFailingClose", Failure::kAtClose, false,
     "Vantrelo-Matches-76561198000000000.csv", 0},
    {"PendingFileFailingClose", Failure::kAtClose, true,
     "Vantrelo-Matches-76561198000000000.csv.pending", 2},
};

INSTANTIATE_TEST_SUITE_P(Files, LogWriterFailedAppend,
                         ::testing::ValuesIn(kFailedAppends),
                         [](const ::testing::TestParamInfo<FailedAppend>& c) {
                           return c.param.name;
                         });

struct NameCase {
  const char* name;
  const char* fileName;
  std::optional<logfiles::FileName> expected;
  friend void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }
};

class LogFileName : public ::testing::TestWithParam<NameCase> {};

TEST_P(LogFileName, IsTheLogAPendingFileOrNoneOfThem) {
  const auto parsed = logfiles::parseName(GetParam().fileName);
  ASSERT_EQ(parsed.has_value(), GetParam().expected.has_value());
  if (!parsed) return;
  EXPECT_EQ(parsed->kind, GetParam().expected->kind);
  EXPECT_EQ(parsed->steamId, GetParam().expected->steamId);
  EXPECT_EQ(parsed->offset, GetParam().expected->offset);
}

using logfiles::Kind;
constexpr std::uint64_t kMaxId = 18446744073709551615ULL;

INSTANTIATE_TEST_SUITE_P(
    Names, LogFileName,
    ::testing::Values(
        NameCase{"Log", "Vantrelo-Matches-7.csv",
                 logfiles::FileName{Kind::kLog, 7, 0}},
        NameCase{"LargestId", "Vantrelo-Matches-18446744073709551615.csv",
                 logfiles::FileName{Kind::kLog, kMaxId, 0}},
        NameCase{"Pending", "Vantrelo-Matches-0.csv.pending",
                 logfiles::FileName{Kind::kPending, 0, 0}},
        NameCase{"Merging", "Vantrelo-Matches-7.csv.pending-1234",
                 logfiles::FileName{Kind::kMerging, 7, 1234}},
        NameCase{"IdTooLarge", "Vantrelo-Matches-18446744073709551616.csv",
                 std::nullopt},
        NameCase{"LeadingZero", "Vantrelo-Matches-07.csv", std::nullopt},
        NameCase{"NoId", "Vantrelo-Matches-.csv", std::nullopt},
        NameCase{"NotANumber", "Vantrelo-Matches-abc.csv", std::nullopt},
        NameCase{"OldDraft", "Vantrelo-Matches-7.csv.new-123", std::nullopt},
        NameCase{"MergingWithoutOffset", "Vantrelo-Matches-7.csv.pending-",
                 std::nullopt},
        NameCase{"OtherSuffix", "Vantrelo-Matches-7.csv.bak", std::nullopt},
        NameCase{"OtherPlugin", "Other-Matches-7.csv", std::nullopt}),
    [](const ::testing::TestParamInfo<NameCase>& c) { return c.param.name; });

}  // namespace
