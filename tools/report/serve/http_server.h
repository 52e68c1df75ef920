// The HTTP side of `vantrelo-report --serve`: a server on the local address
// that answers GET and HEAD for the routes of routes.h from content the
// caller builds and swaps in whole.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "serve/routes.h"

namespace vantrelo::report {

// What a request's query may ask for. `steam_id=<id>` on the overlay route
// picks a player; the server has checked it is a Steam ID (decimal, 64 bits),
// so no text a client sends reaches the content. A new parameter is a member
// here and a line in serve.cpp's kQueryParameters.
struct Query {
  std::optional<std::uint64_t> steamId;
  bool note = false;  // note=1: the overlay with the player's note
};

struct Reply {
  std::string contentType;
  std::string body;
  // When set, sent as the ETag; a request whose If-None-Match is exactly
  // this is answered 304 with no body.
  std::string etag;
};

// The figures the server answers from. Never changed once published: a new
// one replaces it whole, so requests in flight keep a consistent view.
class Content {
 public:
  virtual ~Content() = default;
  // Called on the server's thread; nullopt answers 404 (say, an overlay for
  // a player with no log).
  virtual std::optional<Reply> answer(Route route,
                                      const Query& query) const = 0;
};

// Content rendered in advance: the page, the JSON, the charts' points with
// their tag, the overlay card without a player picked and one per player.
struct Pages final : Content {
  std::string page;
  std::string json;
  std::string chart;
  std::string chartTag;
  std::string overlay;
  std::map<std::uint64_t, std::string> overlays;
  // The same with the note, for /overlay?note=1.
  std::string notedOverlay;
  std::map<std::uint64_t, std::string> notedOverlays;

  std::optional<Reply> answer(Route route, const Query& query) const override;
};

// The port cannot be had: another program listens on it, or the system
// keeps it back. what() is the one line to show after the program's name.
class PortError : public std::runtime_error {
 public:
  explicit PortError(std::uint16_t port);
  std::uint16_t port() const { return port_; }

 private:
  std::uint16_t port_;
};

// How long a connection may keep the server waiting.
struct ConnectionLimits {
  // For a request's header to arrive whole (the first one or the next on a
  // kept-alive connection) and for a reply to be taken; a connection that
  // stalls longer is closed. Long enough for a browser's next request.
  std::chrono::milliseconds idle{std::chrono::seconds{30}};
};

class Server {
 public:
  // Listens on the local address and `port` at once (0: the system picks a
  // free port), so a taken port is known before anything is printed. Throws
  // PortError for a port in use or reserved, std::runtime_error for other
  // failures.
  Server(std::uint16_t port, std::shared_ptr<const Content> content,
         ConnectionLimits limits = {});
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;
  ~Server();

  // The port listened on, the one the system picked for port 0.
  std::uint16_t port() const;

  // Replaces what requests are answered from; any thread.
  void publish(std::shared_ptr<const Content> content);

  enum class Signals { kIgnore, kStop };
  // Serves on the calling thread until stop(), or with Signals::kStop until
  // Ctrl+C, SIGTERM or SIGHUP (the terminal closed) where they exist, and on
  // Windows the console's Ctrl+C, Ctrl+Break, window closing, log-off or
  // shut-down. Returns at once if stop() came first. Once only.
  void run(Signals signals);

  // Makes run() return promptly, dropping open connections; any thread.
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

#if defined(_WIN32)
// The console handler run(Signals::kStop) installs, as Windows calls it on a
// thread of its own with `event` (CTRL_C_EVENT, CTRL_CLOSE_EVENT, ...):
// true when it stopped a running server. For the close, log-off and
// shut-down events it returns only once run() has ended, since Windows ends
// the process when it returns.
bool stopOnConsoleEvent(unsigned long event);
#endif

}  // namespace vantrelo::report
