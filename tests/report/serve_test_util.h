// Helpers for the --serve tests: a server on its own thread for the length
// of a scope, and a client that sends requests byte for byte, every wait of
// which is bounded, so a server that does not answer fails a test instead of
// hanging it.
#pragma once

// Boost 1.74's Asio uses std::exchange without including <utility>.
#include <utility>
//
#include <boost/asio/io_context.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "serve/http_server.h"

namespace servetest {

using Response = boost::beast::http::response<boost::beast::http::string_body>;

// Long enough for a loaded machine running tests under wine; never a
// measure of speed.
inline constexpr std::chrono::seconds kPatience{10};

// A page, a JSON document, the overlay card for no player and one player's
// card (Steam ID 76561198000000001).
std::shared_ptr<const vantrelo::report::Pages> fixedPages();

// Server::run on a thread of its own, from construction until the end of
// scope, on a port the system picks.
class Serving {
 public:
  explicit Serving(std::shared_ptr<const vantrelo::report::Content> content,
                   vantrelo::report::Server::Signals signals =
                       vantrelo::report::Server::Signals::kIgnore,
                   vantrelo::report::ConnectionLimits limits = {});
  Serving(const Serving&) = delete;
  Serving& operator=(const Serving&) = delete;
  ~Serving();

  // Whether run() has returned, waiting up to `limit` for it; rethrows
  // what run() threw.
  bool ended(std::chrono::seconds limit = kPatience);

  vantrelo::report::Server server;

 private:
  std::future<void> done_;
};

// One connection to 127.0.0.1:port.
class Client {
 public:
  explicit Client(std::uint16_t port);

  // Sends `request` as it is and reads one response; `head`: the response
  // to a HEAD request, which has no body whatever its Content-Length says.
  Response exchange(const std::string& request, bool head = false);

  // Sends `bytes` as they are, reading nothing.
  void send(const std::string& bytes);

  // True when the server closes the connection before sending anything
  // more.
  bool closedByServer();

 private:
  boost::asio::io_context io_;
  boost::beast::tcp_stream stream_;
  boost::beast::flat_buffer buffer_;
};

// The page's built-in browser files that `page` does not hold byte for byte
// as a whole <script> or <style>: the chart library's script and style
// from `uplotDir` (the package in the build tree) and the page's own from
// `pageDir` (tools/report/outputs/page); the names of those missing.
std::vector<std::string> pageFilesNotServed(const std::string& page,
                                            const std::string& uplotDir,
                                            const std::string& pageDir);

// A player's log as the served figures find it in the folder "data" under
// the current one, and a ranked win to write in it.
inline const std::filesystem::path kLogFolder = "data";
inline const std::filesystem::path kLogFile =
    kLogFolder / "Vantrelo-Matches-76561198000000001.csv";
inline constexpr const char* kRankedWin =
    "1,0,2,1012,1,Ranked Doubles,11,1,1,450,4,2024-03-01 19:02:11,1\r\n";

// kLogFile written whole, its folder made first: the header, then `rows`.
void writeLog(const std::string& rows);

// Polls `done` every 20 ms until it holds or `limit` has passed.
bool waitUntil(const std::function<bool()>& done,
               std::chrono::seconds limit = kPatience);

}  // namespace servetest
