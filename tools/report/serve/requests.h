// The rules every --serve request passes, apart from the connection that
// carries it: the Host it names, its method, a body, its path and query,
// and the answer each gets. A request's header in, an answer out, so the
// rules are tested without a socket.
#pragma once

// Boost 1.74's Asio uses std::exchange without including <utility>.
#include <utility>
//
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/status.hpp>
#include <cstdint>
#include <string>

#include "serve/content.h"

namespace vantrelo::report {

using RequestParser =
    boost::beast::http::request_parser<boost::beast::http::empty_body>;

// What the server sends back: the status and, but for 304 and HEAD, the
// body.
struct Answer {
  boost::beast::http::status status = boost::beast::http::status::ok;
  std::string contentType = "text/plain; charset=utf-8";
  std::string body;
  bool allowHeader = false;  // "Allow: GET, HEAD", with 405
  std::string etag;
};

// A refusal: the status and one line of plain text.
Answer failure(boost::beast::http::status status, std::string body);

// Whether the request says a body follows (a length above 0, or chunks):
// never read, so the connection cannot be kept for another request.
bool hasBody(const RequestParser& parser);

// The answer to a request whose header `parser` read whole, for a server on
// `port` answering from `content`. Host first, so a request from a
// rebinding page learns nothing, not even which paths exist; then the
// method, a body, the path, the query, and last what the content says.
Answer answerFor(const RequestParser& parser, std::uint16_t port,
                 const Content& content);

}  // namespace vantrelo::report
