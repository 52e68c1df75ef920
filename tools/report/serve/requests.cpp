// The request rules over Beast's parsed header: exact paths from routes.h,
// the query parameters each route reads listed here, and a content that
// fails answered 500.
#include "serve/requests.h"

#include <algorithm>
#include <boost/beast/core/string.hpp>
#include <boost/beast/http/message.hpp>
#include <charconv>
#include <exception>
#include <optional>
#include <span>
#include <string_view>
#include <variant>

namespace vantrelo::report {

namespace beast = boost::beast;
namespace http = beast::http;

namespace {

using Request = http::request<http::empty_body>;

// DNS rebinding: a page from another site that resolves its own name to
// the local address sends that name in Host, so only our own names pass.
bool hostAllowed(const Request& request, std::uint16_t port) {
  if (request.count(http::field::host) != 1) return false;
  const beast::string_view host = request[http::field::host];
  const std::string suffix = ":" + std::to_string(port);
  return beast::iequals(host, std::string(kLocalAddress) + suffix) ||
         beast::iequals(host, std::string(kLocalName) + suffix);
}

// The whole text as a decimal number of type T, or nothing.
template <typename T>
std::optional<T> numberOf(std::string_view text) {
  T number{};
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, number);
  if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
  return number;
}

// The query parameters understood, and the routes that read each: a route
// ignores a parameter it does not read, as every route ignores one not
// listed. A parameter read puts its value in the Query, false for a value
// it does not take, and names what it takes in the 400 answer when refused.
// The page and the charts' points are the same whatever the query; the JSON
// is every player's and has no note, so it reads a playlist alone.
constexpr Route kOverlayRoute[] = {Route::kOverlay};
constexpr Route kViewRoutes[] = {Route::kOverlay, Route::kReportJson};
struct QueryParameter {
  std::string_view name;
  std::span<const Route> routes;
  bool (*read)(std::string_view value, Query& query);
  std::string_view refusal;
};
constexpr QueryParameter kQueryParameters[] = {
    {"steam_id", kOverlayRoute,
     [](std::string_view value, Query& query) {
       query.steamId = numberOf<std::uint64_t>(value);
       return query.steamId.has_value();
     },
     "steam_id must be a Steam ID in decimal"},
    // note=1 asks for the player's note on the overlay, note=0 leaves it
    // off: a value that means neither is refused rather than guessed at.
    {"note", kOverlayRoute,
     [](std::string_view value, Query& query) {
       query.note = value == "1";
       return value == "1" || value == "0";
     },
     "note must be given once, as note=1 (or note=0 for off)"},
    {"recent", kOverlayRoute,
     [](std::string_view value, Query& query) {
       query.recent = value == "1";
       return value == "1" || value == "0";
     },
     "recent must be given once, as recent=1 (or recent=0 for off)"},
    // Any id a log can hold; one nobody played gets empty figures.
    {ViewKey::kQueryName, kViewRoutes,
     [](std::string_view value, Query& query) {
       const auto id = numberOf<std::int32_t>(value);
       if (id) query.view = ViewKey::playlist(*id);
       return id.has_value();
     },
     "playlist must be a playlist id, an integer"},
};

bool reads(const QueryParameter& parameter, Route route) {
  return std::find(parameter.routes.begin(), parameter.routes.end(), route) !=
         parameter.routes.end();
}

// Parameters `route` does not read are ignored; one it reads given twice,
// without a value or with a value it does not take is refused, never passed
// on: the refusal's text is the answer.
std::variant<Query, std::string_view> queryOf(Route route,
                                              std::string_view text) {
  Query query;
  bool seen[std::size(kQueryParameters)] = {};
  while (!text.empty()) {
    const std::size_t amp = text.find('&');
    const std::string_view pair = text.substr(0, amp);
    text = amp == std::string_view::npos ? "" : text.substr(amp + 1);
    const std::size_t eq = pair.find('=');
    for (std::size_t i = 0; i < std::size(kQueryParameters); ++i) {
      const QueryParameter& parameter = kQueryParameters[i];
      if (pair.substr(0, eq) != parameter.name || !reads(parameter, route)) {
        continue;
      }
      if (seen[i] || eq == std::string_view::npos ||
          !parameter.read(pair.substr(eq + 1), query)) {
        return parameter.refusal;
      }
      seen[i] = true;
    }
  }
  return query;
}

Answer contentAnswer(Route route, const Query& query, const Content& content,
                     beast::string_view ifNoneMatch) {
  std::optional<Reply> reply;
  try {
    reply = content.answer(route, query);
  } catch (const std::exception&) {
    return failure(http::status::internal_server_error, "Internal error");
  }
  if (!reply) return failure(http::status::not_found, "Not found");
  Answer answer;
  answer.etag = std::move(reply->etag);
  if (!answer.etag.empty() && ifNoneMatch == answer.etag) {
    answer.status = http::status::not_modified;
    return answer;
  }
  answer.contentType = std::move(reply->contentType);
  answer.body = std::move(reply->body);
  return answer;
}

}  // namespace

Answer failure(http::status status, std::string body) {
  Answer answer;
  answer.status = status;
  answer.body = std::move(body) + "\n";
  return answer;
}

bool hasBody(const RequestParser& parser) {
  return parser.chunked() || parser.content_length().value_or(0) > 0;
}

Answer answerFor(const RequestParser& parser, std::uint16_t port,
                 const Content& content) {
  const Request& request = parser.get();
  if (!hostAllowed(request, port)) {
    return failure(http::status::forbidden, "Forbidden");
  }
  if (request.method() != http::verb::get &&
      request.method() != http::verb::head) {
    Answer answer =
        failure(http::status::method_not_allowed, "Method not allowed");
    answer.allowHeader = true;
    return answer;
  }
  if (hasBody(parser)) {
    return failure(http::status::payload_too_large, "No request body allowed");
  }
  const std::string_view target(request.target().data(),
                                request.target().size());
  const std::size_t mark = target.find('?');
  const std::optional<Route> route = routeAt(target.substr(0, mark));
  if (!route) return failure(http::status::not_found, "Not found");
  const auto query = queryOf(
      *route, mark == std::string_view::npos ? "" : target.substr(mark + 1));
  if (const auto* refusal = std::get_if<std::string_view>(&query)) {
    return failure(http::status::bad_request, std::string(*refusal));
  }
  return contentAnswer(*route, std::get<Query>(query), content,
                       request[http::field::if_none_match]);
}

}  // namespace vantrelo::report
