// vantrelo-report --serve: the report kept current in a browser or a stream
// overlay, served on the local address until the player stops it.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "figures/read_players.h"
#include "serve/http_server.h"
#include "serve/routes.h"

namespace vantrelo::report {

// What serving needs of the command line.
struct ServeSettings {
  std::vector<std::string> files;     // logs named, UTF-8
  std::string dataDir;                // the folder named, or empty
  ReadSettings read;                  // every rating is kept, for the chart
  std::uint16_t port = kDefaultPort;  // 0: the system picks
  ConnectionLimits limits;
};

// What a caller that starts serving on its own (a double-click on the
// program) can change.
struct ServeHooks {
  // Run once, on the calling thread, when the server listens and the logs
  // have been read, with the page's address (localUrl).
  std::function<void(const std::string& url)> listening;
  // No messages about skipped rows or reads that fail for a moment.
  bool quiet = false;
  // Of what it serves and watches, only the "Serving …" line.
  bool brief = false;
};

// How serving ended.
enum class ServeEnd {
  kStopped,          // served until the player stopped it
  kPortHeldByUs,     // the port is another vantrelo-report's, serving
  kPortHeldByOther,  // another program holds the port, or the system
  kFailed,           // anything else
};
struct ServeResult {
  ServeEnd end = ServeEnd::kStopped;
  std::string why;  // one line for the player, but after kStopped
};

// The exit status for the result: 0 when it served, kUsageExit when the
// port is held (by whatever program), 1 for any other failure.
int exitStatus(const ServeResult& result);

// Serves until Ctrl+C, SIGTERM, SIGHUP or (on Windows) the console window
// closing. Prints the address and what it watches on `out`; what reading
// finds, and why figures stay as they were, goes to `err`. Logs are read
// again on a thread of their own when they change, so requests never wait
// for a read; the figures are rendered again then, and when a session
// starts or stops being current, which no file shows.
ServeResult serveReport(const ServeSettings& settings, std::ostream& out,
                        std::ostream& err, const ServeHooks& hooks = {});

}  // namespace vantrelo::report
