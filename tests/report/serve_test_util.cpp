// A served scope and a bounded client for the --serve tests.
#include "serve_test_util.h"

#include <boost/asio/ip/tcp.hpp>
#include <stdexcept>
#include <thread>

#include "report_test_util.h"
#include "support.h"

namespace servetest {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using vantrelo::report::Server;

// The tests compare replies with these literals, so a change here must be matched there. Only one
// Steam ID gets a card; the route tests use 76561198000000002 as the player without a log.
std::shared_ptr<const vantrelo::report::Pages> fixedPages() {
  auto pages = std::make_shared<vantrelo::report::Pages>();
  pages->page = "<!doctype html><title>page</title>";
  // The quotes are part of the tag: the tests compare it with the whole ETag field and expect a
  // bare figures-1 not to match.
  pages->views[vantrelo::report::ViewKey::all()].json = {R"({"players":[]})",
                                                         "\"figures-1\""};
  pages->chart = std::make_shared<const vantrelo::report::Tagged>(
      vantrelo::report::Tagged{R"({"points":[]})", "\"points-1\""});
  // Each set of the card's lines named by the lines it asks for.
  for (std::size_t i = 0; i < vantrelo::report::CardLines::kSets; ++i) {
    const auto lines = vantrelo::report::CardLines::at(i);
    // With both flags set the prefix is "recent noted ", giving "recent noted card for one"; with
    // neither it is empty.
    const std::string named = std::string(lines.recent ? "recent " : "") +
                              (lines.note ? "noted " : "");
    auto& cards = pages->views[vantrelo::report::ViewKey::all()].overlays[i];
    cards.latest = named + "card for nobody";
    cards.bySteamId[76561198000000001u] = named + "card for one";
  }
  return pages;
}

// The server member is declared before done_, so it is fully built before the new thread calls
// run() on it. Port 0 lets the system choose a free port.
Serving::Serving(std::shared_ptr<const vantrelo::report::Content> content,
                 Server::Signals signals,
                 vantrelo::report::ConnectionLimits limits)
    : server(0, std::move(content), limits),
      done_(std::async(std::launch::async,
                       [this, signals] { server.run(signals); })) {}

// Stopping has to come first, or the wait would last as long as run() does. wait() leaves an
// exception from run() in the future, where get() would throw it out of the destructor.
Serving::~Serving() {
  server.stop();
  done_.wait();
}

bool Serving::ended(std::chrono::seconds limit) {
  if (done_.wait_for(limit) != std::future_status::ready) return false;
  done_.get();
  // Kept valid for the destructor's wait.
  done_ = std::async(std::launch::deferred, [] {});
  return true;
}

namespace {

// Runs the operation started on `io` to its end; the stream's expiry bounds
// it.
void finish(asio::io_context& io, const beast::error_code& error,
            const char* what) {
  // A context that has run out of work stays stopped, and run() would then return at once without
  // calling the handler.
  io.restart();
  io.run();
  // The handler writes the caller's variable through a reference during run(), so it holds the
  // outcome only from here on.
  if (error)
    throw std::runtime_error(std::string(what) + ": " + error.message());
}

}  // namespace

Client::Client(std::uint16_t port) : stream_(io_) {
  beast::error_code error;
  stream_.expires_after(kPatience);
  stream_.async_connect(tcp::endpoint(asio::ip::address_v4::loopback(), port),
                        [&error](beast::error_code e) { error = e; });
  finish(io_, error, "connect");
}

void Client::send(const std::string& bytes) {
  beast::error_code error;
  // The expiry is a fixed point in time, not a limit per operation, so each operation sets it
  // anew.
  stream_.expires_after(kPatience);
  // The buffer only points into the caller's string, which stays alive because finish() runs the
  // write to its end before returning.
  asio::async_write(stream_, asio::buffer(bytes),
                    [&error](beast::error_code e, std::size_t) { error = e; });
  finish(io_, error, "send");
}

Response Client::exchange(const std::string& request, bool head) {
  send(request);
  beast::error_code error;
  http::response_parser<http::string_body> parser;
  // Without this the parser would wait for the body that a HEAD reply's Content-Length announces
  // but never sends.
  parser.skip(head);
  stream_.expires_after(kPatience);
  // Bytes read past this response stay in buffer_ for the next exchange.
  http::async_read(stream_, buffer_, parser,
                   [&error](beast::error_code e, std::size_t) { error = e; });
  finish(io_, error, "receive");
  return parser.release();
}

bool Client::closedByServer() {
  // Leftover bytes mean the server sent more than the response already read.
  if (buffer_.size() > 0) return false;
  beast::error_code error;
  char byte = 0;
  stream_.expires_after(kPatience);
  stream_.async_read_some(
      asio::buffer(&byte, 1),
      [&error](beast::error_code e, std::size_t) { error = e; });
  // Run here rather than through finish(), which would throw on the end of stream hoped for. A
  // byte received, a reset or the expiry all give false.
  io_.restart();
  io_.run();
  return error == asio::error::eof;
}

std::vector<std::string> pageFilesNotServed(const std::string& page,
                                            const std::string& uplotDir,
                                            const std::string& pageDir) {
  struct File {
    std::string path;
    const char* end;
  };
  const File files[] = {{uplotDir + "/dist/uPlot.iife.min.js", "</script>"},
                        {uplotDir + "/dist/uPlot.min.css", "</style>"},
                        {pageDir + "/rating_chart.js", "</script>"},
                        {pageDir + "/rating_chart.css", "</style>"},
                        {pageDir + "/live.js", "</script>"}};
  std::vector<std::string> missing;
  for (const File& file : files) {
    const std::string bytes = testsupport::readFileBytes(file.path);
    // Empty contents would match any "></script>" in the page, so they count as missing.
    if (bytes.empty() ||
        page.find(">" + bytes + file.end) == std::string::npos) {
      missing.push_back(file.path);
    }
  }
  return missing;
}

void writeLog(const std::string& rows) {
  std::filesystem::create_directories(kLogFolder);
  testsupport::writeFileBytes(kLogFile, reporttest::kHeader + rows);
}

bool waitUntil(const std::function<bool()>& done, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  // The condition is tested before the clock, so one that already holds succeeds without sleeping,
  // even with a limit of zero.
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace servetest
