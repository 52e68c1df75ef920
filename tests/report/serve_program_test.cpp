// vantrelo-report --serve as a player runs it: the real program started in a
// game folder, its printed address read, its answers fetched over HTTP while
// logs appear and grow, one playlist's JSON, a log that cannot be read, a port
// that is taken, and Ctrl+C, SIGTERM or SIGHUP ending it with status 0, during
// a rebuild too. Every wait is bounded and polls.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Boost 1.74's Asio uses std::exchange without including <utility>.
#include <utility>
//
#include <boost/asio/ip/tcp.hpp>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "read/log_time.h"
#include "report_test_util.h"
#include "serve_test_util.h"
#include "support.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using servetest::kPatience;
using servetest::waitUntil;

const std::string kFirst = "76561198000000001";
const std::string kSecond = "76561198000000002";

fs::path logOf(const std::string& steamId) {
  return fs::path("bakkesmod/data") / ("Vantrelo-Matches-" + steamId + ".csv");
}

// A row of a match that ended `ago` before now, by the local clock.
std::string rowBefore(std::chrono::seconds ago, bool win, int rating) {
  const auto time = vantrelo::report::localNow() - ago;
  return "0,0,1," + std::to_string(rating) + ",0,Ranked Doubles,11,1,0,100,1," +
         vantrelo::report::formatDateTime(time) + "," + (win ? "1" : "0") +
         "\r\n";
}

std::string rowAgo(int minutesAgo, bool win, int rating) {
  return rowBefore(std::chrono::minutes{minutesAgo}, win, rating);
}

// The file's bytes replaced at once, as a reader can never see it half
// written.
void replace(const fs::path& file, const std::string& bytes) {
  testsupport::writeFileBytes("next.tmp", bytes);
  fs::rename("next.tmp", file);
}

void append(const fs::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::app);
  out << bytes;
  ASSERT_TRUE(out.flush()) << file;
}

// The program running in the current folder: standard output through a
// pipe, standard error to a file.
class Program {
 public:
  explicit Program(const std::vector<std::string>& args) {
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    out_ = pipe[0];
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe[1], 1);
    static int started = 0;
    errFile_ = "serve-" + std::to_string(++started) + ".err";
    posix_spawn_file_actions_addopen(&actions, 2, errFile_.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv = {const_cast<char*>(REPORT_PATH)};
    for (const std::string& arg : args) {
      argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    const int failed = posix_spawn(&pid_, REPORT_PATH, &actions, nullptr,
                                   argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe[1]);
    if (failed != 0) throw std::runtime_error("cannot start " REPORT_PATH);
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;
  ~Program() {
    if (!code_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::close(out_);
  }

  // The port of the "Serving" line, once printed; 0 if it never is.
  std::uint16_t port() {
    const std::regex serving(
        R"(^Serving http://127\.0\.0\.1:(\d+)/ \(Ctrl\+C stops\)\n)");
    std::smatch match;
    waitUntil([&] {
      readOut();
      return std::regex_search(out_text_, match, serving);
    });
    return match.empty() ? 0 : static_cast<std::uint16_t>(std::stoi(match[1]));
  }

  const std::string& out() {
    readOut();
    return out_text_;
  }
  std::string err() const { return testsupport::readFileBytes(errFile_); }

  void signal(int number) { ::kill(pid_, number); }
  pid_t pid() const { return pid_; }

  // The exit status once it has ended within the patience; -1 for a
  // signal's death.
  std::optional<int> exitCode() {
    waitUntil([&] {
      readOut();
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      return code_.has_value();
    });
    return code_;
  }

 private:
  void readOut() {
    pollfd ready{out_, POLLIN, 0};
    while (::poll(&ready, 1, 0) > 0 && (ready.revents & POLLIN)) {
      char bytes[4096];
      const ssize_t got = ::read(out_, bytes, sizeof bytes);
      if (got <= 0) return;
      out_text_.append(bytes, static_cast<std::size_t>(got));
    }
  }

  pid_t pid_ = 0;
  int out_ = -1;
  std::string errFile_;
  std::string out_text_;
  std::optional<int> code_;
};

std::string get(std::uint16_t port, const std::string& target) {
  servetest::Client client(port);
  const auto response = client.exchange(
      "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
      "\r\n\r\n");
  EXPECT_EQ(response.result_int(), 200u) << target;
  return response.body();
}

// A tagged route's whole answer, asked with the tag of the body held (none
// when empty), as the page asks for its figures and its charts' points.
servetest::Response taggedAnswer(std::uint16_t port, const std::string& target,
                                 const std::string& held) {
  servetest::Client client(port);
  return client.exchange(
      "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
      "\r\n" + (held.empty() ? "" : "If-None-Match: " + held + "\r\n") +
      "\r\n");
}

servetest::Response chartAnswer(std::uint16_t port, const std::string& held) {
  return taggedAnswer(port, "/chart.json", held);
}

std::string etagOf(const servetest::Response& response) {
  return std::string(response[boost::beast::http::field::etag]);
}

nlohmann::json figures(std::uint16_t port) {
  return nlohmann::json::parse(get(port, "/report.json"));
}

// The players in /report.json and their matches, once they are `want`.
bool becomes(std::uint16_t port, const std::vector<int>& want) {
  std::vector<int> seen;
  const bool got = waitUntil(
      [&] {
        seen.clear();
        const nlohmann::json now = figures(port);
        for (const auto& player : now["players"]) {
          seen.push_back(player["matches"].get<int>());
        }
        return seen == want;
      },
      std::chrono::seconds(30));
  EXPECT_TRUE(got) << testing::PrintToString(seen);
  return got;
}

class ServeProgram : public testing::Test {
 protected:
  testsupport::TempWorkdir dir_;
};

// From a game folder without its data folder to two players' logs: the
// folder is waited for, rows and a new player's log are found as they land,
// and a skipped row is reported once however often the log is read again.
TEST_F(ServeProgram, FollowsTheLogsAsTheyAppearAndGrow) {
  Program serving({"--serve", "--port", "0"});
  const std::uint16_t port = serving.port();
  ASSERT_NE(port, 0) << serving.out() << serving.err();
  const std::string data = (fs::current_path() / "bakkesmod" / "data").string();
  EXPECT_EQ(serving.out(),
            "Serving http://127.0.0.1:" + std::to_string(port) +
                "/ (Ctrl+C stops)\nStream overlay: http://127.0.0.1:" +
                std::to_string(port) + "/overlay\nWatching " + data +
                " for match logs (not there yet)\n");
  EXPECT_TRUE(figures(port)["players"].empty());
  EXPECT_NE(get(port, "/").find(">No matches yet.</p>"), std::string::npos);

  fs::create_directories("bakkesmod/data");
  append(logOf(kFirst), std::string(reporttest::kHeader) +
                            rowAgo(30, true, 1000) + "broken row\r\n" +
                            rowAgo(20, false, 990));
  ASSERT_TRUE(becomes(port, {2}));
  append(logOf(kFirst), rowAgo(10, true, 1001));
  ASSERT_TRUE(becomes(port, {3}));
  append(logOf(kSecond),
         std::string(reporttest::kHeader) + rowAgo(5, true, 700));
  ASSERT_TRUE(becomes(port, {3, 1}));
  EXPECT_EQ(reporttest::count(serving.err(), "skipped:"), 1u) << serving.err();

  // The card of who played last, and each player's by Steam ID.
  const std::string overlay = get(port, "/overlay");
  EXPECT_EQ(overlay, get(port, "/overlay?steam_id=" + kSecond));
  EXPECT_NE(overlay.find(">1–0<"), std::string::npos) << overlay;
  EXPECT_NE(get(port, "/overlay?steam_id=" + kFirst).find(">2–1<"),
            std::string::npos);

  serving.signal(SIGTERM);
  EXPECT_EQ(serving.exitCode(), 0);
}

// The page served holds the chart library and the page's own scripts and
// styles byte for byte as they are in the package and the sources; the
// Windows program is held to the same files (windows_test), so both builds
// serve the very same bytes.
TEST_F(ServeProgram, ServesThePageFilesByteForByte) {
  fs::create_directories("bakkesmod/data");
  append(logOf(kFirst),
         std::string(reporttest::kHeader) + rowAgo(30, true, 1000));
  Program serving({"--serve", "--port", "0"});
  const std::uint16_t port = serving.port();
  ASSERT_NE(port, 0) << serving.out() << serving.err();
  ASSERT_TRUE(becomes(port, {1}));
  EXPECT_EQ(servetest::pageFilesNotServed(get(port, "/"), UPLOT_DIR, PAGE_DIR),
            std::vector<std::string>{});
  serving.signal(SIGTERM);
  EXPECT_EQ(serving.exitCode(), 0);
}

// A found log that cannot be read hides no other player: while it cannot
// be read its player's last figures stay, and once it stays unreadable it is
// named, once, until it reads again.
TEST_F(ServeProgram, KeepsTheLastFiguresWhileALogCannotBeRead) {
  fs::create_directories("bakkesmod/data");
  const std::string rows = rowAgo(30, true, 1000) + rowAgo(20, true, 1010);
  testsupport::writeFileBytes(logOf(kFirst), reporttest::kHeader + rows);
  Program serving({"--serve", "--port", "0"});
  const std::uint16_t port = serving.port();
  ASSERT_NE(port, 0) << serving.err();
  ASSERT_TRUE(becomes(port, {2}));
  replace(logOf(kFirst), "Name,Score\r\n" + rows + rowAgo(10, true, 1020));
  append(logOf(kSecond),
         std::string(reporttest::kHeader) + rowAgo(5, true, 700));
  ASSERT_TRUE(becomes(port, {2, 1}));
  ASSERT_TRUE(waitUntil([&] {
    return serving.err().find("no header row") != std::string::npos;
  })) << serving.err();
  append(logOf(kSecond), rowAgo(4, true, 710));
  ASSERT_TRUE(becomes(port, {2, 2}));
  replace(logOf(kFirst), reporttest::kHeader + rows + rowAgo(10, true, 1020));
  EXPECT_TRUE(becomes(port, {3, 2}));
  EXPECT_EQ(reporttest::count(serving.err(), "no header row"), 1u)
      << serving.err();
  EXPECT_EQ(reporttest::count(serving.err(), "(its last figures stay)"), 1u)
      << serving.err();
  serving.signal(SIGTERM);
  EXPECT_EQ(serving.exitCode(), 0);
}

// The served page's charts ask /chart.json with the tag of the points they
// hold: that tag is answered 304 with no points, and a rating rewritten in
// place (the log's length the same) brings the new points under a new tag.
TEST_F(ServeProgram, TheChartsAreSentAgainOnlyWhenTheirPointsChange) {
  fs::create_directories("bakkesmod/data");
  const std::string first = rowAgo(30, true, 1000);
  const std::string second = rowAgo(20, false, 990);
  std::string rewritten = second;
  rewritten.replace(rewritten.find(",990,"), 5, ",991,");
  testsupport::writeFileBytes(logOf(kFirst),
                              reporttest::kHeader + first + second);
  Program serving({"--serve", "--port", "0"});
  const std::uint16_t port = serving.port();
  ASSERT_NE(port, 0) << serving.err();
  ASSERT_TRUE(becomes(port, {2}));
  const auto chart = chartAnswer(port, "");
  ASSERT_EQ(chart.result_int(), 200u);
  const std::string tag = etagOf(chart);
  EXPECT_FALSE(tag.empty());
  const auto held = chartAnswer(port, tag);
  EXPECT_EQ(held.result_int(), 304u);
  EXPECT_EQ(held.body(), "");
  EXPECT_EQ(etagOf(held), tag);

  replace(logOf(kFirst), reporttest::kHeader + first + rewritten);
  std::optional<servetest::Response> changed;
  EXPECT_TRUE(waitUntil([&] {
    changed = chartAnswer(port, tag);
    return changed->result_int() == 200u;
  })) << "the rewritten rating is still answered 304";
  EXPECT_NE(changed->body(), chart.body());
  EXPECT_NE(etagOf(*changed), tag);
  serving.signal(SIGTERM);
  EXPECT_EQ(serving.exitCode(), 0);
}

// The figures the served page asks for every 2 seconds are sent again only
// when they change: the tag of those held is answered 304 with nothing,
// and after a new match the new figures come under a new tag; so for a
// playlist's view.
TEST_F(ServeProgram, TheFiguresAreSentAgainOnlyWhenTheyChange) {
  fs::create_directories("bakkesmod/data");
  testsupport::writeFileBytes(logOf(kFirst),
                              reporttest::kHeader + rowAgo(30, true, 1000));
  Program serving({"--serve", "--port", "0"});
  const std::uint16_t port = serving.port();
  ASSERT_NE(port, 0) << serving.err();
  ASSERT_TRUE(becomes(port, {1}));
  const std::string targets[] = {"/report.json", "/report.json?playlist=11"};
  std::map<std::string, servetest::Response> before;
  for (const std::string& target : targets) {
    SCOPED_TRACE(target);
    const auto first = taggedAnswer(port, target, "");
    ASSERT_EQ(first.result_int(), 200u);
    const std::string tag = etagOf(first);
    EXPECT_FALSE(tag.empty());
    const auto held = taggedAnswer(port, target, tag);
    EXPECT_EQ(held.result_int(), 304u);
    EXPECT_EQ(held.body(), "");
    EXPECT_EQ(etagOf(held), tag);
    before.emplace(target, first);
  }

  append(logOf(kFirst), rowAgo(10, false, 990));
  ASSERT_TRUE(becomes(port, {2}));
  for (const std::string& target : targets) {
    SCOPED_TRACE(target);
    const std::string old = etagOf(before.at(target));
    const auto changed = taggedAnswer(port, target, old);
    ASSERT_EQ(changed.result_int(), 200u);
    EXPECT_NE(changed.body(), before.at(target).body());
    EXPECT_EQ(changed.body(), get(port, target));
    EXPECT_NE(etagOf(changed), old);
    EXPECT_EQ(taggedAnswer(port, target, etagOf(changed)).result_int(), 304u);
  }
  serving.signal(SIGTERM);
  EXPECT_EQ(serving.exitCode(), 0);
}

// A playlist's JSON is --json --playlist's to the byte: for six weeks of
// four playlists, a second player who plays doubles alone (and so has no
// match in the others, but a skipped row), and a playlist nobody plays. A
// playlist given as anything but an integer is refused with a line that names
// it.
TEST_F(ServeProgram, APlaylistsJsonIsTheReportOfThatPlaylist) {
  fs::create_directories("bakkesmod/data");
  testsupport::writeFileBytes(logOf(kFirst), reporttest::sampleLog());
  testsupport::writeFileBytes(logOf(kSecond),
                              reporttest::kHeader + rowAgo(20, true, 1000) +
                                  "broken row\r\n" + rowAgo(10, false, 990) +
                                  rowAgo(2, true, 1001));
  Program serving({"--serve", "--port", "0", "--gap", "45"});
  const std::uint16_t port = serving.port();
  ASSERT_NE(port, 0) << serving.err();
  ASSERT_TRUE(becomes(
      port,
      {static_cast<int>(reporttest::count(reporttest::sampleLog(), "\r\n")) - 1,
       3}));
  for (const std::string id : {"11", "13", "10", "6", "99", "-1"}) {
    SCOPED_TRACE(id);
    const reporttest::Outcome alone =
        reporttest::report({"--json", "--gap", "45", "--playlist", id});
    ASSERT_EQ(alone.code, 0) << alone.err;
    EXPECT_EQ(get(port, "/report.json?playlist=" + id), alone.out);
  }
  EXPECT_EQ(get(port, "/report.json"),
            reporttest::report({"--json", "--gap", "45"}).out);

  servetest::Client client(port);
  const auto refused = client.exchange(
      "GET /overlay?playlist=doubles HTTP/1.1\r\nHost: 127.0.0.1:" +
      std::to_string(port) + "\r\n\r\n");
  EXPECT_EQ(refused.result_int(), 400u);
  EXPECT_EQ(refused.body(), "playlist must be a playlist id, an integer\n");
  serving.signal(SIGTERM);
  EXPECT_EQ(serving.exitCode(), 0);
}

// A session stops being current with the time alone: with a gap of one
// minute, a match 35 seconds old makes the card until the minute has
// passed, then the cards are shown empty with no file changed.
TEST_F(ServeProgram, ASessionThatEndsWithNoFileChangedIsShownEnded) {
  fs::create_directories("bakkesmod/data");
  testsupport::writeFileBytes(
      logOf(kFirst),
      reporttest::kHeader + rowBefore(std::chrono::seconds{35}, true, 1000));
  Program serving({"--serve", "--port", "0", "--gap", "1"});
  const std::uint16_t port = serving.port();
  ASSERT_NE(port, 0) << serving.err();
  const std::string player = "/overlay?steam_id=" + kFirst;
  ASSERT_NE(get(port, "/overlay").find(">1–0<"), std::string::npos)
      << "the session ended before the first look";
  EXPECT_NE(get(port, player).find(">1–0<"), std::string::npos);
  EXPECT_TRUE(waitUntil(
      [&] { return get(port, "/overlay").find(">0–0<") != std::string::npos; },
      std::chrono::seconds{50}));
  EXPECT_NE(get(port, player).find(">0–0<"), std::string::npos);
  serving.signal(SIGTERM);
  EXPECT_EQ(serving.exitCode(), 0);
  EXPECT_EQ(serving.err(), "");
}

// Whether the process is using the processor just now (a fifth of it or
// more): a read of a large log under way, since a server waiting for
// requests uses next to none.
bool busy(pid_t pid) {
  const auto cpuTicks = [pid] {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long long ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
      if (i >= 14) ticks += std::stoll(field);  // user and system time
    }
    return ticks;
  };
  const long long before = cpuTicks();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return cpuTicks() - before >= 2;
}

// A stop while a rebuild of a large log runs ends the program at once with
// status 0, saying nothing about the read it cut short.
TEST_F(ServeProgram, AStopDuringARebuildEndsWithStatusZero) {
  fs::create_directories("bakkesmod/data");
  std::string log = reporttest::kHeader;
  const std::string row = rowAgo(30, true, 1000);
  log.reserve(log.size() + row.size() * 600000);
  for (int i = 0; i < 600000; ++i) log += row;
  // Serving first, then the log: its read is a rebuild on the worker, and
  // a slow build (sanitizers) is not kept from serving by the first read.
  Program serving({"--serve", "--port", "0"});
  ASSERT_NE(serving.port(), 0) << serving.err();
  // Whole at once, so no read finds it half written.
  testsupport::writeFileBytes("whole.csv", log);
  fs::rename("whole.csv", logOf(kFirst));
  // A row at each look that finds it idle, so a rebuild a loaded machine
  // ran between two looks is followed by another.
  ASSERT_TRUE(waitUntil([&] {
    if (busy(serving.pid())) return true;
    append(logOf(kFirst), rowAgo(10, true, 1010));
    return false;
  }));
  serving.signal(SIGTERM);
  EXPECT_EQ(serving.exitCode(), 0);
  EXPECT_EQ(serving.err(), "");
}

class ServeProgramStop : public ServeProgram,
                         public testing::WithParamInterface<int> {};

TEST_P(ServeProgramStop, EndsWithStatusZero) {
  Program serving({"--serve", "--port", "0"});
  const std::uint16_t port = serving.port();
  ASSERT_NE(port, 0) << serving.err();
  // Serving: the signal reaches a program that has set up its handling.
  get(port, "/");
  serving.signal(GetParam());
  EXPECT_EQ(serving.exitCode(), 0) << serving.err();
  EXPECT_EQ(serving.err(), "");
}

INSTANTIATE_TEST_SUITE_P(Serve, ServeProgramStop,
                         testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const testing::TestParamInfo<int>& signal) {
                           return signal.param == SIGINT    ? "CtrlC"
                                  : signal.param == SIGTERM ? "Terminate"
                                                            : "TerminalClosed";
                         });

// A port that another program listens on, or another --serve: one line
// naming the port, status 2.
TEST_F(ServeProgram, APortInUseIsRefused) {
  namespace asio = boost::asio;
  asio::io_context io;
  asio::ip::tcp::acceptor other(
      io, asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), 0));
  Program first({"--serve", "--port", "0"});
  const std::uint16_t served = first.port();
  ASSERT_NE(served, 0) << first.err();
  for (const std::uint16_t port : {other.local_endpoint().port(), served}) {
    SCOPED_TRACE(port);
    Program second({"--serve", "--port", std::to_string(port)});
    EXPECT_EQ(second.exitCode(), 2);
    EXPECT_EQ(second.out(), "");
    EXPECT_EQ(second.err(),
              "vantrelo-report: port " + std::to_string(port) +
                  " is in use or reserved by another program; choose another "
                  "with --port\n");
  }
  // The first is untouched by the attempts.
  EXPECT_TRUE(figures(served)["players"].empty());
  first.signal(SIGTERM);
  EXPECT_EQ(first.exitCode(), 0);
}

}  // namespace
