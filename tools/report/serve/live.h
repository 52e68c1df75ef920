// vantrelo-report --serve: the report kept current in a browser or a stream
// overlay, served on 127.0.0.1 until Ctrl+C.
#pragma once

#include <functional>
#include <ostream>
#include <string>

#include "arguments.h"

namespace vantrelo::report {

// What a caller that starts serving on its own (a double-click on the
// program) can change.
struct ServeHooks {
  // Run once, on the calling thread, when the server listens and the logs
  // have been read, with the page's address ("http://127.0.0.1:8470/").
  std::function<void(const std::string& url)> listening;
  // No messages about skipped rows or reads that fail for a moment.
  bool quiet = false;
  // Of what it serves and watches, only the "Serving …" line.
  bool brief = false;
};

// Serves until Ctrl+C, SIGTERM or (on Windows) the console window closing,
// then 0. kUsageExit, with one line on `err`, when the port cannot be had;
// 1 for any other failure. Prints the address and what it watches on `out`.
int serveReport(const Arguments& args, std::ostream& out, std::ostream& err,
                const ServeHooks& hooks = {});

}  // namespace vantrelo::report
