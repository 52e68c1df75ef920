// The HTTP side of `vantrelo-report --serve`: a server on 127.0.0.1 that
// answers GET and HEAD for the page, the overlay card and the report's JSON
// from content the caller builds and swaps in whole.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace vantrelo::report {

// The paths served, exactly: "/", "/overlay", "/report.json", and the
// rating charts' points, "/chart.json".
enum class Route { kPage, kOverlay, kReportJson, kChartJson };

// What a request's query may ask for. "/overlay?steam_id=<id>" picks a
// player; the server has checked it is a Steam ID (decimal, 64 bits), so no
// text a client sends reaches the content.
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

class Server {
 public:
  static constexpr std::uint16_t kDefaultPort = 8470;

  // Listens on 127.0.0.1:port at once (0: the system picks a free port), so
  // a taken port is known before anything is printed. Throws PortError for
  // a port in use or reserved, std::runtime_error for other failures.
  Server(std::uint16_t port, std::shared_ptr<const Content> content);
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;
  ~Server();

  // The port listened on, the one the system picked for port 0.
  std::uint16_t port() const;

  // Replaces what requests are answered from; any thread.
  void publish(std::shared_ptr<const Content> content);

  // Runs `task` on the server's thread every `period` while run() runs,
  // first one period after run() starts; the next period counts from the
  // end of the task. Any thread. An exception from the task ends run().
  void every(std::chrono::milliseconds period, std::function<void()> task);

  enum class Signals { kIgnore, kStop };
  // Serves on the calling thread until stop(), or with Signals::kStop until
  // Ctrl+C or SIGTERM (on Windows also the console window closing). Returns
  // at once if stop() came first. Once only.
  void run(Signals signals);

  // Makes run() return promptly, dropping open connections; any thread.
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vantrelo::report
