// The request rules of --serve with no socket: a request's header parsed
// from its bytes, and what reaches the content (a route, a checked query)
// or the refusal it gets instead.
#include <gtest/gtest.h>

#include <algorithm>
#include <boost/asio/buffer.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "serve/requests.h"

namespace {

namespace http = boost::beast::http;
using vantrelo::report::Answer;
using vantrelo::report::Content;
using vantrelo::report::Query;
using vantrelo::report::Reply;
using vantrelo::report::RequestParser;
using vantrelo::report::Route;

// Turns request text into a parsed header and compares the answer it gets with what reached the
// content behind it. The tests build the text with get() or spell it out, answerTo() parses it and
// passes it to answerFor(), and an AskedContent records the route and query it was handed. A
// record still empty after the call shows that the request was refused before the content was
// asked. The port below is written out again in the Host headers of get() and the tests, so they
// must change together.
constexpr std::uint16_t kPort = 8470;

// Remembers what it was asked for; answers with the chart's tag on
// /chart.json, and throws for a player it was told to fail on.
class AskedContent final : public Content {
 public:
  // The route and query are stored before the throw, so the ContentThatFails row can expect both a
  // 500 and a record of /overlay with player 13. An absent Steam ID is an empty optional, which
  // never equals kFailing, so such a query does not throw.
  std::optional<Reply> answer(Route route, const Query& query) const override {
    asked = route;
    askedQuery = query;
    if (query.steamId == kFailing) throw std::runtime_error("render failed");
    return Reply{"text/plain", "body",
                 route == Route::kChartJson ? "\"t\"" : ""};
  }
  // The ContentThatFails row spells this number in its request and in its expected Steam ID; a row
  // that should succeed must use another.
  static constexpr std::uint64_t kFailing = 13;
  // Empty until the first answer() and never cleared, so a test that expects a refusal needs a
  // content no earlier request has reached. Mutable because answer() is const.
  mutable std::optional<Route> asked;
  mutable Query askedQuery;
};

// The answer to `request`, its header parsed as the server's connection
// reads it.
Answer answerTo(const std::string& request, const Content& content) {
  RequestParser parser;
  // Without eager parsing, put() stops after the header. The row that announces three bytes of
  // body and sends none therefore still parses and gets its 405.
  parser.eager(false);
  boost::beast::error_code error;
  parser.put(boost::asio::buffer(request), error);
  // A request mistyped in a test, such as one without its closing blank line, throws here instead
  // of being judged as an answer.
  if (error || !parser.is_header_done()) {
    throw std::runtime_error("no whole header in: " + request);
  }
  return vantrelo::report::answerFor(parser, kPort, content);
}

// One request and what must come of it. The Steam ID, note and playlist are compared only when a
// route is expected, so a refused row leaves them at nothing. The playlist stands last with a
// default so that rows without one can omit it.
struct RuleCase {
  const char* name;
  std::string request;
  unsigned status;
  std::optional<Route> asked;  // what reached the content, if anything
  std::optional<std::uint64_t> steamId;
  bool note;
  std::optional<std::int32_t> playlist = {};
  // GoogleTest finds this by argument-dependent lookup and shows the row's name when a case fails;
  // the rows themselves are numbered, as no name generator is given.
  friend void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }
};

// The rows run as Serve/RequestRules; the plain tests further down share the suite name but do not
// use this class.
class RequestRules : public testing::TestWithParam<RuleCase> {};

TEST_P(RequestRules, OnlyACheckedRequestReachesTheContent) {
  const RuleCase& c = GetParam();
  AskedContent content;
  const Answer answer = answerTo(c.request, content);
  EXPECT_EQ(static_cast<unsigned>(answer.status), c.status);
  // Compares whole optionals, so it fails both when a refused request reaches the content and when
  // an accepted one does not.
  EXPECT_EQ(content.asked, c.asked);
  if (c.asked) {
    EXPECT_EQ(content.askedQuery.steamId, c.steamId);
    EXPECT_EQ(content.askedQuery.note, c.note);
    EXPECT_EQ(content.askedQuery.view.playlistId(), c.playlist);
  }
}

// Whatever is passed as rest must be whole header lines, each with its own line ending, because
// the blank line that ends the header follows directly.
std::string get(const std::string& target, const std::string& rest = "") {
  return "GET " + target + " HTTP/1.1\r\nHost: localhost:8470\r\n" + rest +
         "\r\n";
}

// Rows with two faults pin the order of the checks: a DELETE of /x for a foreign host gets 403, a
// PUT with a body 405, and a chunked body sent to the unknown /x 413 rather than 404. Others sit
// on an edge: 2147483648 is one more than a signed 32-bit id can hold, while -3 is accepted, and
// port 8471 is refused though the host name is right.
INSTANTIATE_TEST_SUITE_P(
    Serve, RequestRules,
    testing::Values(
        RuleCase{"Page", get("/"), 200, Route::kPage, {}, false},
        RuleCase{"OverlayOfAPlayerWithNote",
                 get("/overlay?note=1&steam_id=76561198000000001"), 200,
                 Route::kOverlay, 76561198000000001u, true},
        RuleCase{"NoteOff", get("/overlay?note=0&steam_id=2"), 200,
                 Route::kOverlay, 2u, false},
        RuleCase{"UnknownParameter",
                 get("/report.json?v=2"),
                 200,
                 Route::kReportJson,
                 {},
                 false},
        RuleCase{"OverlayOfAPlaylist",
                 get("/overlay?playlist=11&note=1"),
                 200,
                 Route::kOverlay,
                 {},
                 true,
                 11},
        // The JSON is every player's: a Steam ID there is not read.
        RuleCase{"JsonOfAPlaylistWithASteamIdIgnored",
                 get("/report.json?steam_id=5&playlist=-3"),
                 200,
                 Route::kReportJson,
                 {},
                 false,
                 -3},
        RuleCase{"PlaylistPastTheIds",
                 get("/overlay?playlist=2147483648"),
                 400,
                 {},
                 {},
                 false},
        RuleCase{"PlaylistByTitle",
                 get("/overlay?playlist=Casual"),
                 400,
                 {},
                 {},
                 false},
        RuleCase{"PlaylistWithoutValue",
                 get("/report.json?playlist="),
                 400,
                 {},
                 {},
                 false},
        RuleCase{"PlaylistTwice",
                 get("/report.json?playlist=1&playlist=1"),
                 400,
                 {},
                 {},
                 false},
        RuleCase{"NoteWithoutValue", get("/overlay?note"), 400, {}, {}, false},
        RuleCase{
            "NoteTwice", get("/overlay?note=1&note=1"), 400, {}, {}, false},
        RuleCase{
            "BadSteamId", get("/overlay?steam_id=1e3"), 400, {}, {}, false},
        RuleCase{"UnknownPath", get("/chart.json.bak"), 404, {}, {}, false},
        RuleCase{"OtherHost",
                 "GET / HTTP/1.1\r\nHost: localhost:8471\r\n\r\n",
                 403,
                 {},
                 {},
                 false},
        RuleCase{"HostBeforeMethod",
                 "DELETE /x HTTP/1.1\r\nHost: rebinding.test\r\n\r\n",
                 403,
                 {},
                 {},
                 false},
        RuleCase{"MethodBeforeBody",
                 "PUT / HTTP/1.1\r\nHost: 127.0.0.1:8470\r\n"
                 "Content-Length: 3\r\n\r\n",
                 405,
                 {},
                 {},
                 false},
        RuleCase{"BodyBeforePath",
                 get("/x", "Transfer-Encoding: chunked\r\n"),
                 413,
                 {},
                 {},
                 false},
        RuleCase{"EmptyBodyIsNoBody",
                 get("/", "Content-Length: 0\r\n"),
                 200,
                 Route::kPage,
                 {},
                 false},
        RuleCase{"HeadIsAGet",
                 "HEAD /chart.json HTTP/1.1\r\nHost: 127.0.0.1:8470\r\n\r\n",
                 200,
                 Route::kChartJson,
                 {},
                 false},
        RuleCase{"ContentThatFails", get("/overlay?steam_id=13"), 500,
                 Route::kOverlay, 13u, false}));

// Which parameters each route reads: the overlay and the JSON refuse a
// value they do not take, naming the parameter; the page and the charts'
// points ignore the same query whole, as they ignore one they never read.
TEST(RequestRules, EachRouteChecksOnlyTheParametersItReads) {
  struct Parameter {
    std::string_view name;
    const char* query;
    const char* refusal;
  };
  // Each entry is malformed for its own parameter. A repeated parameter is refused even when both
  // values agree, as with steam_id=1 given twice.
  const Parameter parameters[] = {
      {"steam_id", "steam_id=x", "steam_id must be a Steam ID in decimal\n"},
      {"steam_id", "steam_id=1&steam_id=1",
       "steam_id must be a Steam ID in decimal\n"},
      {"playlist", "playlist=Casual",
       "playlist must be a playlist id, an integer\n"},
      {"playlist", "playlist", "playlist must be a playlist id, an integer\n"},
      {"note", "note=2",
       "note must be given once, as note=1 (or note=0 for off)\n"},
      {"note", "note=true",
       "note must be given once, as note=1 (or note=0 for off)\n"},
      {"note",
       "note=", "note must be given once, as note=1 (or note=0 for off)\n"},
      {"note", "note=1&note=0",
       "note must be given once, as note=1 (or note=0 for off)\n"},
      {"recent", "recent=yes",
       "recent must be given once, as recent=1 (or recent=0 for off)\n"},
      {"recent", "recent=0&recent=1",
       "recent must be given once, as recent=1 (or recent=0 for off)\n"},
  };
  // The JSON is the same for every player and has no note: it reads the
  // playlist alone.
  const struct {
    const char* path;
    Route route;
    // The parameters this route must check; with none listed, all the queries above have to pass.
    std::vector<std::string_view> reads;
  } routes[] = {
      {"/overlay", Route::kOverlay, {"steam_id", "note", "playlist", "recent"}},
      {"/report.json", Route::kReportJson, {"playlist"}},
      {"/", Route::kPage, {}},
      {"/chart.json", Route::kChartJson, {}},
  };
  // Four routes by ten queries make 40 requests: /overlay refuses all ten and /report.json the two
  // playlist ones, so 12 end in 400 and the other 28 in 200.
  for (const auto& route : routes) {
    for (const Parameter& parameter : parameters) {
      const std::string target =
          std::string(route.path) + "?" + parameter.query;
      SCOPED_TRACE(target);
      // Made anew for each pair, since a route recorded by an earlier one would break the check
      // that a refused request left nothing.
      AskedContent content;
      const Answer answer = answerTo(get(target), content);
      if (std::ranges::find(route.reads, parameter.name) != route.reads.end()) {
        EXPECT_EQ(static_cast<unsigned>(answer.status), 400u);
        EXPECT_EQ(answer.body, parameter.refusal);
        EXPECT_FALSE(content.asked.has_value());
        continue;
      }
      EXPECT_EQ(static_cast<unsigned>(answer.status), 200u);
      // Ends the test on a mismatch, because the checks below would pass on an untouched default
      // query without proving anything.
      ASSERT_EQ(content.asked, route.route);
      // The ignored query must leave no trace, even where it holds a well-formed value such as
      // steam_id=1 or recent=1.
      EXPECT_EQ(content.askedQuery.steamId, std::nullopt);
      EXPECT_FALSE(content.askedQuery.note);
      EXPECT_FALSE(content.askedQuery.recent);
      EXPECT_EQ(content.askedQuery.view.playlistId(), std::nullopt);
    }
  }
}

// The tag answers 304 only when it is exactly the content's; the tag is
// sent with the 304 too, and nothing else.
TEST(RequestRules, TheContentsTagAnswers304WithNoBody) {
  struct Case {
    const char* ifNoneMatch;  // nullptr: not sent
    unsigned status;
  };
  // The tag counts with its quotes: the bare t and the weak form W/"t" both get the full 200
  // answer.
  const Case cases[] = {
      {nullptr, 200}, {"\"t\"", 304}, {"t", 200}, {"W/\"t\"", 200}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ifNoneMatch ? c.ifNoneMatch : "(none)");
    // With no tag to send this stays empty, so get() leaves the header line out instead of sending
    // it blank.
    const std::string rest =
        c.ifNoneMatch ? std::string("If-None-Match: ") + c.ifNoneMatch + "\r\n"
                      : "";
    AskedContent content;
    const Answer answer = answerTo(get("/chart.json", rest), content);
    EXPECT_EQ(static_cast<unsigned>(answer.status), c.status);
    EXPECT_EQ(answer.etag, "\"t\"");
    EXPECT_EQ(answer.body, c.status == 304 ? "" : "body");
  }
}

// Refusals are one line of plain text, 405 with what is allowed.
TEST(RequestRules, ARefusalSaysWhyInOneLine) {
  AskedContent content;
  const Answer refused =
      answerTo("POST / HTTP/1.1\r\nHost: 127.0.0.1:8470\r\n\r\n", content);
  EXPECT_EQ(refused.body, "Method not allowed\n");
  EXPECT_EQ(refused.contentType, "text/plain; charset=utf-8");
  EXPECT_TRUE(refused.allowHeader);
  // A 400 on the same content, to show that the list of allowed methods goes with the 405 and not
  // with every refusal.
  const Answer query = answerTo(get("/overlay?steam_id=x"), content);
  EXPECT_EQ(query.body, "steam_id must be a Steam ID in decimal\n");
  EXPECT_FALSE(query.allowHeader);
}

// Each refused parameter is the one the answer names, whatever else the
// query holds.
TEST(RequestRules, ARefusedParameterIsTheOneNamed) {
  // One content serves all the cases, since none may reach it; the single check after the loop
  // covers them together.
  AskedContent content;
  const struct {
    const char* target;
    const char* body;
  } cases[] = {
      {"/overlay?steam_id=1&playlist=1.5",
       "playlist must be a playlist id, an integer\n"},
      {"/report.json?playlist=x",
       "playlist must be a playlist id, an integer\n"},
      {"/overlay?playlist=4&steam_id=-1",
       "steam_id must be a Steam ID in decimal\n"},
      {"/overlay?playlist=4&note",
       "note must be given once, as note=1 (or note=0 for off)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    const Answer answer = answerTo(get(c.target), content);
    EXPECT_EQ(static_cast<unsigned>(answer.status), 400u);
    EXPECT_EQ(answer.body, c.body);
  }
  EXPECT_FALSE(content.asked.has_value());
}

}  // namespace
