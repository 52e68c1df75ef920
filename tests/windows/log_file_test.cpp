// The match log under Windows file semantics: the shipped DLL writes the same
// bytes as the Linux build (CR LF row ends, never a doubled CR), and a log
// held open by another program without write sharing, as a spreadsheet holds
// it, loses no row, doubles none and keeps their order, even when the game
// exits before the log is let go.
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "evening.h"
#include "host/module.h"
#include "plugin_fixture.h"

namespace {

namespace fs = std::filesystem;

std::size_t count(const std::string& bytes, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = bytes.find(part); at != std::string::npos;
       at = bytes.find(part, at + 1)) {
    ++n;
  }
  return n;
}

TEST(ShippedDll, WritesTheGoldenEveningWithCrLfRowEndsOnly) {
  testsupport::TempWorkdir workdir;
  fs::create_directories("bakkesmod/data");
  sim::World world;
  std::string error;
  auto loaded = sim::LoadedPlugin::load(VANTRELO_MODULE_PATH, world, error);
  ASSERT_TRUE(loaded) << error;
  evening::play(world);
  loaded.reset();

  const std::string log = testsupport::readFileBytes(
      "bakkesmod/data/Vantrelo-Matches-76561198000000000.csv");
  // A text-mode stream would turn each "\r\n" into "\r\r\n".
  EXPECT_EQ(log.find("\r\r\n"), std::string::npos);
  EXPECT_EQ(count(log, "\r\n"), 5u);
  EXPECT_EQ(count(log, "\n"), 5u);
  EXPECT_EQ(testsupport::maskTimestamps(log, "T"),
            testsupport::readFileBytes(fs::path(GOLDEN_DIR) / "evening.csv"));
}

// How another program holds the log open, and whether the plugin can append
// to it meanwhile.
struct Holder {
  const char* name;
  DWORD share;
  bool blocksAppends;
  friend void PrintTo(const Holder& c, std::ostream* os) { *os << c.name; }
};

class LogHeldOpen : public PluginTest,
                    public ::testing::WithParamInterface<Holder> {
 protected:
  void playGoals(int first, int last) {
    for (int goals = first; goals <= last; ++goals) {
      world.match.goals = goals;
      playMatch();
    }
  }

  // Opens the log as the holder does; the handle is closed at release().
  void hold() {
    const std::wstring path = fs::absolute(logPath()).wstring();
    held = CreateFileW(path.c_str(), GENERIC_READ, GetParam().share, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE) << "CreateFile: " << GetLastError();
  }
  void release() {
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
    held = INVALID_HANDLE_VALUE;
  }
  ~LogHeldOpen() override { release(); }

  // The log's rows, each with its timestamp masked.
  std::vector<std::string> rows() {
    std::vector<std::string> lines;
    const std::string bytes = logWithoutTimes();
    for (std::size_t start = 0, end;
         (end = bytes.find("\r\n", start)) != std::string::npos;
         start = end + 2) {
      lines.push_back(bytes.substr(start, end - start));
    }
    return lines;
  }

  static std::string row(int goals) {
    return "0,0," + std::to_string(goals) +
           ",1000,0,Ranked Doubles,11,1,0,0,0,T,1";
  }

  HANDLE held = INVALID_HANDLE_VALUE;
};

TEST_P(LogHeldOpen, LosesNoRowDoublesNoneAndKeepsTheirOrder) {
  world.setRating(kSteamId, 11, 1000.0f);
  playGoals(1, 1);
  const std::string before = log();
  ASSERT_EQ(rows().size(), 2u);

  hold();
  playGoals(2, 4);
  EXPECT_EQ(plugin->waitingRows(), 0u);
  const std::string pending =
      testsupport::readFileBytes(logPath() + ".pending");
  release();
  if (GetParam().blocksAppends) {
    // Nothing of the blocked rows reached the log, not even in part; they
    // are on disk beside it.
    EXPECT_EQ(log(), before);
    EXPECT_EQ(testsupport::maskTimestamps(pending, "T"),
              std::string(kHeader) + row(2) + "\r\n" + row(3) + "\r\n" +
                  row(4) + "\r\n");
  } else {
    EXPECT_EQ(pending, "");
  }

  playGoals(5, 5);
  EXPECT_FALSE(fs::exists(logPath() + ".pending"));
  const std::string header(kHeader, std::string(kHeader).size() - 2);
  EXPECT_EQ(rows(), (std::vector<std::string>{header, row(1), row(2), row(3),
                                              row(4), row(5)}));
  EXPECT_EQ(log().find("\r\r\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Holders, LogHeldOpen,
    ::testing::Values(
        // A spreadsheet program: others may read, nobody may write.
        Holder{"ReadSharingOnly", FILE_SHARE_READ, true},
        Holder{"NoSharing", 0, true},
        // A viewer that lets writers in: the rows land at once.
        Holder{"ReadAndWriteSharing", FILE_SHARE_READ | FILE_SHARE_WRITE,
               false}),
    ByName());

// Runs simhost.exe in the current folder on its bundled evening.
int runSimhost() {
  // cmd.exe drops the first and last quote of a line that starts with one.
  const std::string command =
      "\"\"" SIMHOST_PATH "\" --workdir . >simhost.out 2>simhost.err\"";
  return std::system(command.c_str());
}

// The bundled evening's rows, timestamps masked, without the header.
std::string eveningRows() {
  const std::string golden = testsupport::maskTimestamps(
      testsupport::readFileBytes(fs::path(E2E_GOLDEN_DIR) / "bundled" /
                                 "Vantrelo-Matches-76561198000000000.csv"),
      "T");
  return golden.substr(golden.find("\r\n") + 2);
}

TEST(SimhostOnWindows, AnEveningPlayedWhileTheLogIsHeldReachesItNextTime) {
  testsupport::TempWorkdir workdir;
  const fs::path log = "bakkesmod/data/Vantrelo-Matches-76561198000000000.csv";
  ASSERT_EQ(runSimhost(), 0) << testsupport::readFileBytes("simhost.err");
  const std::string first = testsupport::readFileBytes(log);

  // A spreadsheet program holds the log through a whole run and the game's
  // exit.
  const HANDLE held = CreateFileW(
      fs::absolute(log).wstring().c_str(), GENERIC_READ, FILE_SHARE_READ,
      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE) << "CreateFile: " << GetLastError();
  const int heldRun = runSimhost();
  CloseHandle(held);
  ASSERT_EQ(heldRun, 0) << testsupport::readFileBytes("simhost.err");
  EXPECT_NE(testsupport::readFileBytes("simhost.err")
                .find("9 rows of Steam ID 76561198000000000 wait in "
                      "bakkesmod/data/"
                      "Vantrelo-Matches-76561198000000000.csv.pending"),
            std::string::npos)
      << testsupport::readFileBytes("simhost.err");
  EXPECT_EQ(testsupport::readFileBytes(log), first);

  ASSERT_EQ(runSimhost(), 0) << testsupport::readFileBytes("simhost.err");
  EXPECT_EQ(testsupport::maskTimestamps(testsupport::readFileBytes(log), "T"),
            std::string(testsupport::kLogHeader) + eveningRows() +
                eveningRows() + eveningRows());
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator("bakkesmod/data")) {
    files.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(files, std::vector<std::string>{log.filename().string()});
}

}  // namespace
