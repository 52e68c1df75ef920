// The double-click path's parts that need no console: the decision from the
// three facts, the lines it prints, and the check that a port is held by our
// own server, against tiny servers run by the test.
// <utility> before Asio: GCC 12 in C++20 mode needs it there.
#include <utility>
// Asio and Beast before anything that may include windows.h.
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
// Then the test framework and the standard library.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "report_test_util.h"
#include "serve/our_server.h"
#include "serve/routes.h"
#include "support.h"
#include "windows/launch.h"

namespace {

namespace fs = std::filesystem;
namespace asio = boost::asio;
namespace http = boost::beast::http;
using Tcp = asio::ip::tcp;
using vantrelo::report::Launch;

TEST(Launch, DoubleClickOnlyWhenAllThreeFactsSayIt) {
  struct Case {
    bool noArguments;
    bool outputIsConsole;
    std::size_t processes;
    Launch expected;
  };
  const Case cases[] = {
      {true, true, 1, Launch::kDoubleClick},
      // A terminal's own shell shares the console.
      {true, true, 2, Launch::kTerminal},
      {true, true, 3, Launch::kTerminal},
      // No console at all (a service, or detached).
      {true, true, 0, Launch::kTerminal},
      // Output redirected, from a terminal or a script.
      {true, false, 1, Launch::kTerminal},
      {true, false, 2, Launch::kTerminal},
      {true, false, 0, Launch::kTerminal},
      // Any argument: dropped on the exe, or typed.
      {false, true, 1, Launch::kTerminal},
      {false, true, 2, Launch::kTerminal},
      {false, false, 1, Launch::kTerminal},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vantrelo::report::howStarted(c.noArguments, c.outputIsConsole,
                                           c.processes),
              c.expected)
        << "no arguments " << c.noArguments << ", console " << c.outputIsConsole
        << ", processes " << c.processes;
  }
}

TEST(Launch, LinesForPlayers) {
  using namespace vantrelo::report;
  EXPECT_EQ(localUrl(8470), "http://127.0.0.1:8470/");
  EXPECT_EQ(localUrl(8470, Route::kOverlay), "http://127.0.0.1:8470/overlay");
  EXPECT_EQ(closeToStop(),
            "Keep this window open while you play; closing it stops the "
            "report.\n");
  EXPECT_EQ(alreadyRunning(8470, true),
            "vantrelo-report is already running at http://127.0.0.1:8470/; "
            "opened it in your browser.\n");
  EXPECT_EQ(alreadyRunning(9001, false),
            "vantrelo-report is already running at http://127.0.0.1:9001/; "
            "open that address in your browser.\n");
  EXPECT_EQ(portInUse(8470),
            "Port 8470 is in use by another program, so the report cannot "
            "start.\nClose that program, then start vantrelo-report.exe "
            "again.\n");
  EXPECT_EQ(pressEnterToClose(), "Press Enter to close this window.\n");
}

TEST(Launch, SaysWhereItLookedAsAnAbsoluteFolder) {
  testsupport::TempWorkdir dir;
  const fs::path relative = fs::path("bakkesmod") / "data";
  const std::string where =
      reporttest::pathUtf8((dir.path() / relative).make_preferred());
  const std::string belongs =
      "vantrelo-report.exe belongs in the game's folder (the one holding "
      "bakkesmod).\n";
  EXPECT_EQ(vantrelo::report::whereItLooked(relative, false),
            "No match logs yet in " + where + ".\n" + belongs);
  EXPECT_EQ(vantrelo::report::whereItLooked(dir.path() / relative, true),
            "Reading the match logs in " + where + ".\n" + belongs);
}

TEST(Launch, WaitForEnterTakesOneLineAndReturnsAtTheEnd) {
  std::istringstream typed("\nnext line\n");
  vantrelo::report::waitForEnter(typed);
  std::string rest;
  std::getline(typed, rest);
  EXPECT_EQ(rest, "next line");
  // A closed input (nobody to press Enter) must not hold the window open.
  std::istringstream closed;
  vantrelo::report::waitForEnter(closed);
  EXPECT_TRUE(closed.eof());
}

// Answers every request on 127.0.0.1 with one fixed response, or, silent,
// takes connections and never answers; remembers what it was asked.
class FixedServer {
 public:
  FixedServer(unsigned status, std::string body, bool silent = false)
      : status_(status), body_(std::move(body)), silent_(silent) {
    acceptor_.listen();
    accept();
    thread_ = std::thread([this] { io_.run(); });
  }
  FixedServer(const FixedServer&) = delete;
  FixedServer& operator=(const FixedServer&) = delete;
  ~FixedServer() {
    io_.stop();
    thread_.join();
  }

  std::uint16_t port() const { return acceptor_.local_endpoint().port(); }

  // "GET /report.json 127.0.0.1:N" per request answered.
  std::vector<std::string> asked() {
    std::lock_guard lock(mutex_);
    return asked_;
  }

 private:
  void accept() {
    acceptor_.async_accept(
        [this](boost::system::error_code error, Tcp::socket socket) {
          if (!error) answer(std::move(socket));
          accept();
        });
  }

  void answer(Tcp::socket socket) {
    if (silent_) {
      held_.push_back(std::make_unique<Tcp::socket>(std::move(socket)));
      return;
    }
    boost::beast::flat_buffer buffer;
    http::request<http::string_body> request;
    boost::system::error_code error;
    http::read(socket, buffer, request, error);
    if (error) return;
    {
      std::lock_guard lock(mutex_);
      asked_.push_back(std::string(request.method_string()) + " " +
                       std::string(request.target()) + " " +
                       std::string(request[http::field::host]));
    }
    http::response<http::string_body> response(
        static_cast<http::status>(status_), 11, body_);
    response.prepare_payload();
    http::write(socket, response, error);
    socket.shutdown(Tcp::socket::shutdown_both, error);
  }

  asio::io_context io_;
  Tcp::acceptor acceptor_{io_, {asio::ip::address_v4::loopback(), 0}};
  unsigned status_;
  std::string body_;
  bool silent_;
  std::vector<std::unique_ptr<Tcp::socket>> held_;
  std::mutex mutex_;
  std::vector<std::string> asked_;
  std::thread thread_;
};

TEST(Launch, OurServerIsOneThatAnswersWithPlayers) {
  struct Case {
    unsigned status;
    const char* body;
    bool ours;
  };
  const Case cases[] = {
      {200, R"({"players":[]})", true},
      {200,
       R"({"gap_minutes":60,"players":[{"steam_id":"76561198000000000"}]})",
       true},
      {404, R"({"players":[]})", false},
      {500, "", false},
      {200, "<!DOCTYPE html><title>Router</title>", false},
      {200, "", false},
      {200, R"({"players":{}})", false},
      {200, R"({"gap_minutes":60})", false},
      {200, R"([{"players":[]}])", false},
      {200, R"({"players":[])", false},  // cut short
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + " " + c.body);
    FixedServer server(c.status, c.body);
    EXPECT_EQ(vantrelo::report::ourServerAnswers(server.port()), c.ours);
    const std::string port = std::to_string(server.port());
    EXPECT_EQ(server.asked(),
              std::vector<std::string>{"GET /report.json 127.0.0.1:" + port});
  }
}

TEST(Launch, NobodyListeningOrAnsweringIsNotOurServer) {
  std::uint16_t freed = 0;
  {
    asio::io_context io;
    Tcp::acceptor taken(io, {asio::ip::address_v4::loopback(), 0});
    freed = taken.local_endpoint().port();
  }
  EXPECT_FALSE(vantrelo::report::ourServerAnswers(freed));

  // Takes the connection and says nothing: the deadline ends the wait.
  FixedServer silent(200, R"({"players":[]})", true);
  EXPECT_FALSE(vantrelo::report::ourServerAnswers(
      silent.port(), std::chrono::milliseconds{300}));
}

}  // namespace
