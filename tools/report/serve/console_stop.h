// Stopping the server from the Windows console: closing the console window,
// logging off and shutting down reach a console program only through a
// handler, which Windows runs on a thread of its own.
#pragma once

// Boost 1.74's Asio uses std::exchange without including <utility>.
#include <utility>
//
#include <boost/asio/io_context.hpp>

namespace vantrelo::report {

// While it lives, the console's Ctrl+C, Ctrl+Break, window closing, log-off
// and shut-down stop `io`; nothing for a null `io`, and nothing off Windows,
// where signals do the same.
class ConsoleStop {
 public:
  explicit ConsoleStop(boost::asio::io_context* io);
  ConsoleStop(const ConsoleStop&) = delete;
  ConsoleStop& operator=(const ConsoleStop&) = delete;
  ~ConsoleStop();

 private:
  [[maybe_unused]] bool active_;  // used on Windows only
};

#if defined(_WIN32)
// The handler a ConsoleStop installs, as Windows calls it on a thread of its
// own with `event` (CTRL_C_EVENT, CTRL_CLOSE_EVENT, ...): true when it
// stopped a running server. For the close, log-off and shut-down events it
// returns only once the ConsoleStop is gone (the server's run() has ended),
// since Windows ends the process when it returns.
bool stopOnConsoleEvent(unsigned long event);
#endif

}  // namespace vantrelo::report
