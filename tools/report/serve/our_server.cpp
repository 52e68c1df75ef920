// Whether the program holding a port is our own report server: one GET of
// the report's JSON on the local address, given up after a short deadline.
// <utility> before Asio: GCC 12 in C++20 mode needs it there.
#include <utility>
// Asio and Beast before anything that may include windows.h.
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>
#include <nlohmann/json.hpp>
#include <string>

#include "serve/our_server.h"
#include "serve/routes.h"

namespace vantrelo::report {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using Tcp = asio::ip::tcp;

// Far above what a report of years of matches holds; only a peer that
// never stops sending is cut off.
constexpr std::uint64_t kBodyLimit = 64u << 20;

bool looksLikeOurReport(const http::response<http::string_body>& response) {
  if (response.result() != http::status::ok) return false;
  const nlohmann::json body =
      nlohmann::json::parse(response.body(), nullptr, false);
  return body.is_object() && body.contains("players") &&
         body.at("players").is_array();
}

// Connect, send, read: each step starts the next, all under the one
// deadline the stream carries, so a silent peer cannot hold the run.
struct Exchange {
  Exchange(asio::io_context& io, std::uint16_t port)
      : stream(io),
        request(http::verb::get,
                std::string(routeInfo(Route::kReportJson).path), 11) {
    request.set(http::field::host,
                std::string(kLocalAddress) + ":" + std::to_string(port));
    request.set(http::field::connection, "close");
    parser.body_limit(kBodyLimit);
  }

  void start(const Tcp::endpoint& endpoint) {
    stream.async_connect(endpoint, [this](beast::error_code error) {
      if (!error) send();
    });
  }

  void send() {
    http::async_write(stream, request,
                      [this](beast::error_code error, std::size_t) {
                        if (!error) receive();
                      });
  }

  void receive() {
    http::async_read(stream, buffer, parser,
                     [this](beast::error_code error, std::size_t) {
                       answered = !error && looksLikeOurReport(parser.get());
                     });
  }

  beast::tcp_stream stream;
  http::request<http::empty_body> request;
  beast::flat_buffer buffer;
  http::response_parser<http::string_body> parser;
  bool answered = false;
};

}  // namespace

bool ourServerAnswers(std::uint16_t port, std::chrono::milliseconds timeout) {
  try {
    asio::io_context io;
    Exchange exchange(io, port);
    exchange.stream.expires_after(timeout);
    exchange.start(
        Tcp::endpoint(asio::ip::make_address_v4(kLocalAddress), port));
    io.run();
    return exchange.answered;
  } catch (const std::exception&) {
    // No socket to be had at all: then it cannot be ours either.
    return false;
  }
}

}  // namespace vantrelo::report
