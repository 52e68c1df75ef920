// Reading a log without standing in the plugin's way: exact bytes, what the
// writer appends while the file is open, and the file renamed and removed
// while it is open and once it has been read. On Windows the rename fails for
// a reader without delete sharing, as std::ifstream is there.
#include "read/shared_read.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "support.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

namespace fs = std::filesystem;
using vantrelo::report::readShared;
using vantrelo::report::SharedFile;

// Past one read's chunk, with CR LF, NUL and bytes that are not UTF-8.
std::string awkwardBytes() {
  std::string bytes = "Assists,Demos\r\n";
  for (int i = 0; bytes.size() < 200000; ++i) {
    bytes += std::to_string(i) + ",\"a\"\"b\",";
    bytes.push_back('\0');
    bytes += "\xff\r\n";
  }
  return bytes;
}

TEST(SharedRead, ReadsEveryByteOfAFileWithAnyName) {
  testsupport::TempWorkdir workdir;
  const fs::path file = fs::path(u8"Vantrelo-Matches-\u00e9\u4e2d.csv");
  const std::string bytes = awkwardBytes();
  testsupport::writeFileBytes(file, bytes);
  EXPECT_EQ(readShared(file), bytes);
  testsupport::writeFileBytes("empty.csv", "");
  EXPECT_EQ(readShared("empty.csv"), "");
}

TEST(SharedRead, TheFileCanBeRenamedAndRemovedOnceRead) {
  testsupport::TempWorkdir workdir;
  testsupport::writeFileBytes("log.csv.pending", "row\r\n");
  EXPECT_EQ(readShared("log.csv.pending"), "row\r\n");
  fs::rename("log.csv.pending", "log.csv.pending-0");
  EXPECT_TRUE(fs::remove("log.csv.pending-0"));
}

// What the plugin's merge does to a pending file: renamed, then removed,
// while the report may be reading it.
TEST(SharedRead, AnOpenFileCanBeRenamedAndRemovedAndStillRead) {
  testsupport::TempWorkdir workdir;
  testsupport::writeFileBytes("log.csv.pending", "row 1\r\n");
  SharedFile open("log.csv.pending");
  std::error_code error;
  fs::rename("log.csv.pending", "log.csv.pending-7", error);
  EXPECT_FALSE(error) << error.message();
  EXPECT_EQ(open.readToEnd(), "row 1\r\n");
  EXPECT_TRUE(fs::remove("log.csv.pending-7", error)) << error.message();
}

TEST(SharedRead, WhatTheWriterAppendsWhileOpenIsRead) {
  testsupport::TempWorkdir workdir;
  testsupport::writeFileBytes("log.csv", "header\r\n");
  SharedFile open("log.csv");
  {
    std::ofstream writer("log.csv", std::ios::binary | std::ios::app);
    writer << "row\r\n";
    ASSERT_TRUE(writer.flush());
  }
  EXPECT_EQ(open.readToEnd(), "header\r\nrow\r\n");
}

TEST(SharedRead, FilesThatCannotBeReadThrowWithTheReason) {
  testsupport::TempWorkdir workdir;
  fs::create_directory("folder.csv");
  for (const char* path : {"missing.csv", "folder.csv"}) {
    SCOPED_TRACE(path);
    try {
      readShared(path);
      ADD_FAILURE() << "read " << path;
    } catch (const std::system_error& e) {
      const std::string what = e.what();
      EXPECT_TRUE(what.rfind("cannot open: ", 0) == 0 ||
                  what.rfind("cannot read: ", 0) == 0)
          << what;
      EXPECT_GT(what.size(), std::string("cannot read: ").size()) << what;
    }
  }
}

#if defined(_WIN32)
// The fault the helper is there for: the C library's open, behind
// std::ifstream, shares read and write but not delete, and holds up the
// plugin's rename of its pending file. Shown here so that the check above
// is known to catch a reader that shares less.
TEST(SharedRead, AReaderWithoutDeleteSharingBlocksTheRename) {
  testsupport::TempWorkdir workdir;
  testsupport::writeFileBytes("log.csv.pending", "row\r\n");
  std::ifstream held("log.csv.pending", std::ios::binary);
  ASSERT_TRUE(held.is_open());
  EXPECT_FALSE(MoveFileExW(L"log.csv.pending", L"log.csv.pending-0", 0));
  held.close();
  EXPECT_TRUE(MoveFileExW(L"log.csv.pending", L"log.csv.pending-0", 0));
}
#endif

}  // namespace
