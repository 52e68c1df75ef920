// The HTTP server of `vantrelo-report --serve`: on the local address, it
// answers GET and HEAD for the routes of routes.h by the rules of
// requests.h, from content the caller builds and swaps in whole.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <stdexcept>

#include "serve/content.h"

namespace vantrelo::report {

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

}  // namespace vantrelo::report
