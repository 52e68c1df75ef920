// vantrelo-report.exe as a player runs it on Windows: started with a wide
// command line from a game folder whose path is not ASCII, given a
// drive-letter path, printing UTF-8 (U+FFFD for a title's stray bytes), and
// needing no DLL that Windows does not have; how a start is told apart from
// a double-click; serving the report, and the console events that stop it.

// Asio's Winsock headers must come before windows.h.
#include "serve_test_util.h"
//
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <future>
#include <regex>
#include <set>
#include <string>

#include "report_test_util.h"
#include "serve/console_stop.h"
#include "support.h"
#include "win_process.h"

namespace {

namespace fs = std::filesystem;

const fs::path kReport = REPORT_PATH;
const fs::path kLaunchFacts = LAUNCH_FACTS_PATH;
const std::string kLog = "Vantrelo-Matches-76561198000000000.csv";

fs::path u8(const std::string& text) {
  return fs::path(std::u8string(text.begin(), text.end()));
}

class ReportExe : public testing::Test {
 protected:
  ReportExe() {
    // "Spiele – Café" in a folder name, so the game folder's path is wide.
    game_ = dir_.path() / u8("Spiele \xE2\x80\x93 Caf\xC3\xA9");
    fs::create_directories(game_ / "bakkesmod" / "data");
    testsupport::writeFileBytes(
        game_ / "bakkesmod" / "data" / kLog,
        std::string(reporttest::kHeader) +
            "1,0,2,1012,1,Caf\xC3\xA9 Cup,41,1,1,450,4,2024-03-01 "
            "19:02:11,1\r\n"
            "0,1,0,1003,0,Bad \xFF\xFE Title,42,1,2,210,1,2024-03-01 "
            "19:10:40,0\r\n");
  }

  testsupport::TempWorkdir dir_;
  fs::path game_;
};

TEST_F(ReportExe, FindsTheLogsInTheGameFolderAndPrintsUtf8) {
  const reporttest::Run run = reporttest::runProgram(kReport, {}, game_);
  EXPECT_EQ(run.code, 0u) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out.find("=== Steam ID 76561198000000000 ===\r\n\r\n2 matches"),
            0u)
      << run.out;
  EXPECT_NE(run.out.find("Caf\xC3\xA9 Cup"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Bad \xEF\xBF\xBD\xEF\xBF\xBD Title"),
            std::string::npos)
      << run.out;
}

TEST_F(ReportExe, TakesDriveLetterPathsThatAreNotAscii) {
  const fs::path log = game_ / "bakkesmod" / "data" / kLog;
  ASSERT_TRUE(log.has_root_name()) << log;  // C: or Z:
  const fs::path page = game_ / u8("\xC3\xBC"
                                   "bersicht.html");
  const reporttest::Run run = reporttest::runProgram(
      kReport,
      {reporttest::pathUtf8(log), "--html", reporttest::pathUtf8(page)},
      dir_.path());
  EXPECT_EQ(run.code, 0u) << run.err;
  EXPECT_NE(run.out.find("2 matches"), std::string::npos) << run.out;
  EXPECT_TRUE(fs::exists(page));

  const reporttest::Run dataDir = reporttest::runProgram(
      kReport, {"--data-dir", reporttest::pathUtf8(game_), "--json"},
      dir_.path());
  EXPECT_EQ(dataDir.code, 0u) << dataDir.err;
  EXPECT_NE(dataDir.out.find("\"matches\": 2"), std::string::npos)
      << dataDir.out;
}

// Output redirected, as scripts and this test run it: what the program did
// before the double-click existed, the summary, and no server: one would
// never exit.
using LaunchExe = ReportExe;
TEST_F(LaunchExe, RedirectedWithoutArgumentsPrintsTheSummaryAndDoesNotServe) {
  const reporttest::Run run = reporttest::runProgram(kReport, {}, game_);
  EXPECT_EQ(run.code, 0u) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out.find("=== Steam ID 76561198000000000 ===\r\n\r\n2 matches"),
            0u)
      << run.out;
  EXPECT_EQ(run.out.find("Serving"), std::string::npos) << run.out;
}

// The stand-in's exit code: 1000 for a double-click, 100 for a console on
// standard output, plus the processes on that console.
TEST(LaunchFacts, OnlyAConsoleOfItsOwnWithoutArgumentsIsADoubleClick) {
  testsupport::TempWorkdir dir;
  wchar_t system[MAX_PATH];
  ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 0u);
  const fs::path cmd = fs::path(system) / "cmd.exe";
  // Backslashes: cmd takes a slash for the start of a switch.
  const std::string facts =
      reporttest::pathUtf8(fs::path(kLaunchFacts).make_preferred());
  EXPECT_EQ(reporttest::runInOwnConsole(kLaunchFacts, {}, dir.path()), 1101u)
      << "double-clicked";
  EXPECT_EQ(
      reporttest::runInOwnConsole(kLaunchFacts, {"report.html"}, dir.path()),
      101u)
      << "a file dropped on it";
  EXPECT_EQ(reporttest::runInOwnConsole(cmd, {"/c", facts}, dir.path()), 102u)
      << "typed in a terminal: the shell shares the console";
  // Whether this test itself has a console depends on what started it; the
  // redirected output is never one.
  const std::uint32_t redirected =
      reporttest::runProgram(kLaunchFacts, {}, dir.path()).code;
  EXPECT_LT(redirected, 100u) << "output redirected";
}

TEST_F(ReportExe, NothingFoundExitsTwo) {
  const reporttest::Run run = reporttest::runProgram(kReport, {}, dir_.path());
  EXPECT_EQ(run.code, 2u);
  EXPECT_NE(run.err.find("no match logs in "), std::string::npos) << run.err;
}

// --serve on Windows: the address printed with the port the system picked,
// /report.json and the page read over the loopback while the program runs.
// Ended by the test: wine delivers no console event to another process's
// console (GenerateConsoleCtrlEvent fails with ERROR_INVALID_HANDLE there), so
// the stop by Ctrl+C is tested on Linux, through the same server code.
TEST_F(ReportExe, ServesTheReportJson) {
  reporttest::Started serving(kReport, {"--serve", "--port", "0"}, game_);
  const std::regex address(
      R"(^Serving http://127\.0\.0\.1:(\d+)/ \(Ctrl\+C stops\)\r\n)");
  std::smatch match;
  std::string out;
  ASSERT_TRUE(servetest::waitUntil(
      [&] {
        out = serving.out();
        return std::regex_search(out, match, address);
      },
      std::chrono::seconds(30)))
      << out << serving.err();
  const auto port = static_cast<std::uint16_t>(std::stoi(match[1]));
  servetest::Client client(port);
  const auto response = client.exchange(
      "GET /report.json HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
      "\r\n\r\n");
  EXPECT_EQ(response.result_int(), 200u);
  EXPECT_NE(response.body().find("\"steam_id\": \"76561198000000000\""),
            std::string::npos)
      << response.body();
  EXPECT_NE(response.body().find("\"matches\": 2"), std::string::npos);
  // The log's path with Windows' own separator throughout (escaped in JSON).
  EXPECT_NE(response.body().find("bakkesmod\\\\data\\\\" + kLog),
            std::string::npos)
      << response.body();
  EXPECT_EQ(response.body().find("bakkesmod/data"), std::string::npos);
  // The page's scripts and styles, byte for byte those the Linux build
  // serves (serve_program_test holds it to the same files).
  const auto page = client.exchange(
      "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n");
  EXPECT_EQ(page.result_int(), 200u);
  EXPECT_EQ(servetest::pageFilesNotServed(page.body(), UPLOT_DIR, PAGE_DIR),
            std::vector<std::string>{});
  EXPECT_FALSE(serving.exitCode(std::chrono::milliseconds(0)))
      << "it stopped serving by itself: " << serving.err();
}

// Closing the console window and Ctrl+Break reach a console program only
// through its handler, which Windows calls on a thread of its own; wine
// delivers no such event to another process, so the handler run() installs
// is called here as Windows would call it.
class ConsoleEvent : public testing::TestWithParam<DWORD> {};

TEST_P(ConsoleEvent, StopsTheServerAndIsHandled) {
  using vantrelo::report::Server;
  servetest::Serving serving(servetest::fixedPages(), Server::Signals::kStop);
  // An answer means run() is under way, its handler in place.
  servetest::Client client(serving.server.port());
  ASSERT_EQ(client
                .exchange("GET / HTTP/1.1\r\nHost: 127.0.0.1:" +
                          std::to_string(serving.server.port()) + "\r\n\r\n")
                .result_int(),
            200u);
  auto handled = std::async(std::launch::async, [] {
    return vantrelo::report::stopOnConsoleEvent(GetParam());
  });
  EXPECT_TRUE(serving.ended());
  ASSERT_EQ(handled.wait_for(servetest::kPatience), std::future_status::ready);
  EXPECT_TRUE(handled.get());
  // With no server running the event is left to the next handler.
  EXPECT_FALSE(vantrelo::report::stopOnConsoleEvent(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Serve, ConsoleEvent,
                         testing::Values(CTRL_CLOSE_EVENT, CTRL_BREAK_EVENT),
                         [](const testing::TestParamInfo<DWORD>& event) {
                           return event.param == CTRL_CLOSE_EVENT
                                      ? "WindowClosed"
                                      : "CtrlBreak";
                         });

// The DLLs the program imports, read from its image as the loader maps it.
TEST(ReportImage, ImportsOnlyWindowsOwnDlls) {
  const HMODULE image = LoadLibraryExW(kReport.wstring().c_str(), nullptr,
                                       DONT_RESOLVE_DLL_REFERENCES);
  ASSERT_NE(image, nullptr) << GetLastError();
  const auto* base = reinterpret_cast<const unsigned char*>(image);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt =
      reinterpret_cast<const IMAGE_NT_HEADERS64*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& directory =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  ASSERT_NE(directory.VirtualAddress, 0u);
  std::set<std::string> dlls;
  for (const auto* entry = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(
           base + directory.VirtualAddress);
       entry->Name != 0; ++entry) {
    std::string name = reinterpret_cast<const char*>(base + entry->Name);
    std::transform(name.begin(), name.end(), name.begin(), [](char c) {
      return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    });
    dlls.insert(name);
  }
  FreeLibrary(image);
  ASSERT_TRUE(dlls.count("kernel32.dll")) << "no imports read";
  wchar_t system[MAX_PATH];
  ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 0u);
  for (const std::string& dll : dlls) {
    EXPECT_TRUE(fs::exists(fs::path(system) / dll))
        << dll << " is not one of Windows' own DLLs";
    EXPECT_EQ(dll.find("libstdc++"), std::string::npos);
    EXPECT_EQ(dll.find("libgcc"), std::string::npos);
    EXPECT_EQ(dll.find("winpthread"), std::string::npos);
  }
}

}  // namespace
