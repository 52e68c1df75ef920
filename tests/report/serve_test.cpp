// The --serve HTTP server in the test's process on a port the system picks:
// its routes, the checks every request passes (Host, method, body), HEAD,
// the port held by another socket, and stopping from code and by signal.
// Requests are written byte for byte, so malformed ones can be sent too.
#include <gtest/gtest.h>

// Boost 1.74's Asio uses std::exchange without including <utility>.
#include <utility>
//
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <csignal>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "serve/http_server.h"
#include "serve_test_util.h"

namespace {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;
using servetest::Client;
using servetest::Serving;
using vantrelo::report::PortError;
using vantrelo::report::Server;

constexpr const char* kHtml = "text/html; charset=utf-8";
constexpr const char* kText = "text/plain; charset=utf-8";

std::string get(const std::string& target, const std::string& host) {
  return "GET " + target + " HTTP/1.1\r\nHost: " + host + "\r\n\r\n";
}

std::string field(const servetest::Response& response, http::field name) {
  return std::string(response[name]);
}

class ServerTest : public ::testing::Test {
 protected:
  Serving serving{servetest::fixedPages()};
  std::string host = "127.0.0.1:" + std::to_string(serving.server.port());
};

struct RouteCase {
  const char* name;
  const char* target;
  unsigned status;
  const char* contentType;
  const char* body;  // nullptr: any
  // What a tagged answer gets: kept, but asked for again with its tag.
  const char* cacheControl = "no-store";
  // The test's name: the same in every build, unlike the case's bytes.
  friend void PrintTo(const RouteCase& c, std::ostream* os) { *os << c.name; }
};

class Routes : public ServerTest,
               public ::testing::WithParamInterface<RouteCase> {};

TEST_P(Routes, AnswerWithStatusTypeBodyAndWhetherKept) {
  const RouteCase& c = GetParam();
  Client client(serving.server.port());
  const auto response = client.exchange(get(c.target, host));
  EXPECT_EQ(response.result_int(), c.status);
  EXPECT_EQ(field(response, http::field::content_type), c.contentType);
  if (c.body != nullptr) {
    EXPECT_EQ(response.body(), c.body);
  }
  EXPECT_EQ(field(response, http::field::cache_control), c.cacheControl);
  EXPECT_EQ(response.count(http::field::access_control_allow_origin), 0u);
  EXPECT_EQ(response.count(http::field::allow), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Serve, Routes,
    ::testing::Values(
        RouteCase{"Page", "/", 200, kHtml,
                  "<!doctype html><title>page</title>"},
        RouteCase{"PageWithQuery", "/?tab=chart", 200, kHtml,
                  "<!doctype html><title>page</title>"},
        RouteCase{"ReportJson", "/report.json", 200, "application/json",
                  R"({"players":[]})", "no-cache"},
        RouteCase{"ChartJson", "/chart.json", 200, "application/json",
                  R"({"points":[]})", "no-cache"},
        RouteCase{"Overlay", "/overlay", 200, kHtml, "card for nobody"},
        RouteCase{"OverlayOfAPlayer", "/overlay?steam_id=76561198000000001",
                  200, kHtml, "card for one"},
        RouteCase{"OverlayOtherParameterIgnored",
                  "/overlay?size=2&steam_id=76561198000000001", 200, kHtml,
                  "card for one"},
        // The note only when asked for with note=1.
        RouteCase{"OverlayWithNote", "/overlay?note=1", 200, kHtml,
                  "noted card for nobody"},
        RouteCase{"OverlayNoteOtherValue", "/overlay?note=0", 200, kHtml,
                  "card for nobody"},
        RouteCase{"OverlayOfAPlayerWithNote",
                  "/overlay?steam_id=76561198000000001&note=1", 200, kHtml,
                  "noted card for one"},
        RouteCase{"OverlayWithRecentForm", "/overlay?recent=1", 200, kHtml,
                  "recent card for nobody"},
        RouteCase{"OverlayOfAPlayerWithBothLines",
                  "/overlay?recent=1&steam_id=76561198000000001&note=1", 200,
                  kHtml, "recent noted card for one"},
        RouteCase{"OverlayWithNoteOfAPlayerWithoutLog",
                  "/overlay?note=1&steam_id=76561198000000002", 404, kText,
                  nullptr},
        // A player without a log, and steam_id values that are no Steam ID.
        RouteCase{"OverlayOfAPlayerWithoutLog",
                  "/overlay?steam_id=76561198000000002", 404, kText, nullptr},
        RouteCase{"SteamIdEmpty", "/overlay?steam_id=", 400, kText, nullptr},
        RouteCase{"SteamIdWithoutValue", "/overlay?steam_id", 400, kText,
                  nullptr},
        RouteCase{"SteamIdNotDecimal", "/overlay?steam_id=7656119800000000x",
                  400, kText, nullptr},
        RouteCase{"SteamIdNegative", "/overlay?steam_id=-1", 400, kText,
                  nullptr},
        RouteCase{"SteamIdOver64Bits", "/overlay?steam_id=18446744073709551616",
                  400, kText, nullptr},
        RouteCase{"SteamIdTwice", "/overlay?steam_id=1&steam_id=1", 400, kText,
                  nullptr},
        // Exact paths only: nothing is looked up as a file.
        RouteCase{"UnknownPath", "/x", 404, kText, nullptr},
        RouteCase{"TrailingSlash", "/report.json/", 404, kText, nullptr},
        RouteCase{"DotDot", "/../etc", 404, kText, nullptr},
        RouteCase{"EncodedDotDot", "/..%2F..%2Fetc%2Fpasswd", 404, kText,
                  nullptr},
        RouteCase{"EncodedDot", "/report%2Ejson", 404, kText, nullptr},
        RouteCase{"OtherCase", "/REPORT.JSON", 404, kText, nullptr},
        RouteCase{"DoubleSlash", "//", 404, kText, nullptr},
        RouteCase{"OverlayTrailingSlash", "/overlay/", 404, kText, nullptr},
        RouteCase{"IndexFile", "/index.html", 404, kText, nullptr}));

// The figures and the charts' points are asked for every second or two:
// with the tag of those held, the answer is 304 and carries nothing; any
// other tag, or none, gets the body and its tag.
TEST_F(ServerTest, TaggedAnswersAreSentOnlyWhenTheTagDiffers) {
  struct Route {
    const char* target;
    const char* tag;
    const char* body;
  };
  const Route routes[] = {
      {"/chart.json", "\"points-1\"", R"({"points":[]})"},
      {"/report.json", "\"figures-1\"", R"({"players":[]})"}};
  for (const Route& route : routes) {
    const struct {
      const char* ifNoneMatch;  // nullptr: not sent
      bool held;
    } cases[] = {{nullptr, false},
                 {"\"points-0\"", false},
                 {"points-1", false},
                 {"figures-1", false},
                 {route.tag, true}};
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(route.target) + " " +
                   (c.ifNoneMatch ? c.ifNoneMatch : "(none)"));
      std::string request = "GET " + std::string(route.target) +
                            " HTTP/1.1\r\nHost: " + host + "\r\n";
      if (c.ifNoneMatch) {
        request += std::string("If-None-Match: ") + c.ifNoneMatch + "\r\n";
      }
      Client client(serving.server.port());
      const auto response = client.exchange(request + "\r\n");
      EXPECT_EQ(response.result_int(), c.held ? 304u : 200u);
      EXPECT_EQ(response.body(), c.held ? "" : route.body);
      EXPECT_EQ(field(response, http::field::etag), route.tag);
    }
  }
}

// HEAD then GET on one kept-alive connection: a body sent after the HEAD
// reply would be read as the start of the next reply and break it.
TEST_F(ServerTest, HeadGivesTheGetHeadersWithoutBody) {
  for (const char* target :
       {"/", "/overlay", "/report.json", "/x", "/overlay?steam_id=x"}) {
    SCOPED_TRACE(target);
    Client client(serving.server.port());
    const auto head =
        client.exchange("HEAD " + std::string(target) +
                            " HTTP/1.1\r\nHost: " + host + "\r\n\r\n",
                        true);
    const auto got = client.exchange(get(target, host));
    EXPECT_TRUE(head.body().empty());
    EXPECT_EQ(head.result_int(), got.result_int());
    for (const http::field name :
         {http::field::content_type, http::field::content_length,
          http::field::cache_control}) {
      EXPECT_EQ(field(head, name), field(got, name));
    }
    EXPECT_EQ(field(head, http::field::content_length),
              std::to_string(got.body().size()));
  }
}

struct HostCase {
  const char* name;
  const char* request;  // "{port}" stands for the server's port
  unsigned status;
  friend void PrintTo(const HostCase& c, std::ostream* os) { *os << c.name; }
};

class HostHeader : public ServerTest,
                   public ::testing::WithParamInterface<HostCase> {};

// Anything but our own two names with our port is refused, before the
// method, the body or the path is looked at.
TEST_P(HostHeader, OnlyOurOwnNamesAndPortPass) {
  std::string request = GetParam().request;
  const std::string port = std::to_string(serving.server.port());
  for (std::size_t at = request.find("{port}"); at != std::string::npos;
       at = request.find("{port}")) {
    request.replace(at, 6, port);
  }
  Client client(serving.server.port());
  const auto response = client.exchange(request);
  EXPECT_EQ(response.result_int(), GetParam().status) << request;
  EXPECT_EQ(field(response, http::field::cache_control), "no-store");
}

INSTANTIATE_TEST_SUITE_P(
    Serve, HostHeader,
    ::testing::Values(
        HostCase{"Loopback", "GET / HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n\r\n",
                 200},
        HostCase{"Localhost",
                 "GET / HTTP/1.1\r\nHost: localhost:{port}\r\n\r\n", 200},
        HostCase{"UpperCase",
                 "GET / HTTP/1.1\r\nHost: LOCALHOST:{port}\r\n\r\n", 200},
        HostCase{"Missing", "GET / HTTP/1.1\r\n\r\n", 403},
        HostCase{"MissingHttp10", "GET / HTTP/1.0\r\n\r\n", 403},
        HostCase{"Empty", "GET / HTTP/1.1\r\nHost: \r\n\r\n", 403},
        HostCase{"OtherName",
                 "GET / HTTP/1.1\r\nHost: rebinding.test:{port}\r\n\r\n", 403},
        HostCase{"WrongPort", "GET / HTTP/1.1\r\nHost: localhost:1\r\n\r\n",
                 403},
        HostCase{"NoPort", "GET / HTTP/1.1\r\nHost: localhost\r\n\r\n", 403},
        HostCase{
            "PortThenMore",
            "GET / HTTP/1.1\r\nHost: 127.0.0.1:{port}.rebinding.test\r\n\r\n",
            403},
        HostCase{"OtherLoopback",
                 "GET / HTTP/1.1\r\nHost: 127.0.0.2:{port}\r\n\r\n", 403},
        HostCase{"Twice",
                 "GET / HTTP/1.1\r\nHost: localhost:{port}\r\nHost: "
                 "rebinding.test\r\n\r\n",
                 403},
        HostCase{"BeforeMethod",
                 "POST / HTTP/1.1\r\nHost: rebinding.test\r\n\r\n", 403},
        HostCase{"BeforePath",
                 "GET /x HTTP/1.1\r\nHost: rebinding.test\r\n\r\n", 403},
        HostCase{"BeforeBody",
                 "GET / HTTP/1.1\r\nHost: rebinding.test\r\nContent-Length: "
                 "2\r\n\r\nab",
                 403}));

TEST_F(ServerTest, OtherMethodsAre405WithAllow) {
  for (const char* method : {"POST", "PUT", "DELETE", "PATCH", "OPTIONS"}) {
    SCOPED_TRACE(method);
    Client client(serving.server.port());
    const auto response =
        client.exchange(std::string(method) + " / HTTP/1.1\r\nHost: " + host +
                        "\r\nContent-Length: 0\r\n\r\n");
    EXPECT_EQ(response.result_int(), 405u);
    EXPECT_EQ(field(response, http::field::allow), "GET, HEAD");
    EXPECT_EQ(field(response, http::field::cache_control), "no-store");
  }
}

// A body is never read: the request is refused and the connection closed,
// since what follows on it could not be told apart from the body.
TEST_F(ServerTest, RequestBodiesAreRefusedAndTheConnectionClosed) {
  struct Case {
    const char* name;
    std::string rest;  // headers after Host, and what follows them
    unsigned status;
  };
  const Case cases[] = {
      {"Length", "Content-Length: 5\r\n\r\nhello", 413},
      // Still on its way when the reply is sent: closing on unread bytes
      // would reset the connection and could take the reply with it.
      {"LargeLength",
       "Content-Length: 524288\r\n\r\n" + std::string(524288, 'x'), 413},
      {"Chunked", "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n",
       413},
      {"PostWithBody", "Content-Length: 5\r\n\r\nhello", 405},
      {"Malformed", "Content-Length: five\r\n\r\n", 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string method = c.status == 405 ? "POST" : "GET";
    Client client(serving.server.port());
    const auto response = client.exchange(
        method + " / HTTP/1.1\r\nHost: " + host + "\r\n" + c.rest);
    EXPECT_EQ(response.result_int(), c.status);
    EXPECT_FALSE(response.keep_alive());
    EXPECT_TRUE(client.closedByServer());
  }
}

TEST_F(ServerTest, EmptyBodyAndKeepAliveServeSeveralRequests) {
  Client client(serving.server.port());
  for (int i = 0; i < 3; ++i) {
    const auto response =
        client.exchange("GET /report.json HTTP/1.1\r\nHost: " + host +
                        "\r\nContent-Length: 0\r\n\r\n");
    EXPECT_EQ(response.result_int(), 200u);
    EXPECT_TRUE(response.keep_alive());
  }
  const auto last = client.exchange("GET / HTTP/1.1\r\nHost: " + host +
                                    "\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(last.result_int(), 200u);
  EXPECT_TRUE(client.closedByServer());
}

TEST_F(ServerTest, GarbageIs400) {
  for (const char* garbage : {"NOT HTTP AT ALL\r\n\r\n", "GET\r\n\r\n",
                              "GET / HTTP/1.1\r\nno colon here\r\n\r\n"}) {
    SCOPED_TRACE(garbage);
    Client client(serving.server.port());
    const auto response = client.exchange(garbage);
    EXPECT_EQ(response.result_int(), 400u);
    EXPECT_TRUE(client.closedByServer());
  }
}

// A connection that never finishes a request, or never starts one, is
// closed once the idle limit passes, not kept for good.
TEST(ServerIdle, AStalledConnectionIsClosedAfterTheIdleLimit) {
  Serving serving(
      servetest::fixedPages(), Server::Signals::kIgnore,
      vantrelo::report::ConnectionLimits{std::chrono::milliseconds(200)});
  const std::uint16_t port = serving.server.port();
  const std::string host = "127.0.0.1:" + std::to_string(port);
  const std::string partial[] = {
      "",
      "GET / HTTP/1.1\r\nHost: " + host + "\r\n",
      "GET / HT",
  };
  for (const std::string& sent : partial) {
    SCOPED_TRACE(sent);
    Client client(port);
    if (!sent.empty()) client.send(sent);
    EXPECT_TRUE(client.closedByServer());
  }
  // The limit counts from the last request on a kept-alive connection.
  Client kept(port);
  EXPECT_EQ(kept.exchange(get("/", host)).result_int(), 200u);
  EXPECT_TRUE(kept.closedByServer());
}

TEST_F(ServerTest, PublishedContentIsServedFromTheNextRequest) {
  auto pages = std::make_shared<vantrelo::report::Pages>();
  pages->views[vantrelo::report::ViewKey::all()].json =
      vantrelo::report::tagged(R"({"players":[1]})");
  serving.server.publish(pages);
  Client client(serving.server.port());
  EXPECT_EQ(client.exchange(get("/report.json", host)).body(),
            R"({"players":[1]})");
  EXPECT_EQ(client.exchange(get("/overlay?steam_id=76561198000000001", host))
                .result_int(),
            404u);
}

}  // namespace
